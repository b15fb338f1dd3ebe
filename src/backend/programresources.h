#pragma once

class QGuiApplication;

namespace Backend {

// Gives the application the program's icon, version and desktop identity, as
// the program file carries them.
void applyProgramResources(QGuiApplication &application);

}
