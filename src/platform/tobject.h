#pragma once

#include <QObject>

// Every event handler takes the object that raised the event, or null when
// the program calls the handler itself.
using TObject = QObject;
