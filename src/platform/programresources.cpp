/*
 * Applying the program resources changes nothing here, as the body is empty.
 */
#include "programresources.h"

#include <QGuiApplication>

void applyProgramResources(QGuiApplication &)
{
}
