#pragma once
// What the drivers started by lib/twomachines.sh share: Ada of "Room 5" in the one network
// folder, her test "Week 1", the launches that preload the test libraries (tests/e2e/shim), and
// the checks of her file after saves from both computers.
#include "launchkit.h"
#include "pupilsteps.h"

#include "mainwindow/pupilfile.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QStringList>
#include <QVector>

namespace TwoMachines
{

inline const QString kClass = QStringLiteral("Room 5");
inline const QString kPupil = QStringLiteral("Ada");
extern const QVector<PupilSteps::Word> kWeek1;

// Ada's file in the network folder.
QString pupilFile();
// Where the rename-holding library notes the saves it holds ("held-<pid>").
QDir heldDir();
// Computer machine's environment (PupilSteps::machineEnv) with the given libraries of
// QV_E2E_PLUGIN_DIR preloaded.
QProcessEnvironment preloadedEnv(const QString &machine, const QStringList &libraries);
// Waits until the launch's main window is up and names the network folder in its title.
void waitOnTheNetwork(E2ELaunch &launch);
// Waits until no save is held before its rename.
void waitNoHeldSave();
PupilFileFormat::PupilData readPupil();
// The drill log: the row written by hand, then one row of ten words, every word right, for each
// drill done.
void checkDrills(const PupilFileFormat::PupilData &d, int drills);
// Waits until the saves under way have ended (a drill's save may still wait for the lock after
// its results window was closed), then checks the drill log.
void waitForDrills(int drills);
// Nothing but Ada's file in the class folder: no lock, no temporary file.
void checkNothingBeside();

} // namespace TwoMachines
