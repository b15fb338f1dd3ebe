/*
 * Gives the test application a fixed title and 96 dpi.
 */
#include "testmain.h"

TestApplication::TestApplication(int &argc, char **argv)
    : app(argc, argv)
{
    app.setTitle(QStringLiteral("Vesker Timer"));
    app.setAttribute(Qt::AA_Use96Dpi, true);
}
