#pragma once
// The loaded pupil: record, troublers, drill log, last drill and mastery.
#include "shell/qvarray.h"

namespace Module1 {
inline QString PupilFile;   // loaded (or remembered) pupil file
inline QString PupilFolSel; // folder of the pupil's class, or the Pupils folder
inline QString NamePronounce;
inline QString PupilPassword;
inline bool Integrate = false;
inline int HangManWins = 0;
inline int HangManLoses = 0;

// Troublers: newest first, from index 1, bounds 0..50.
inline QStringList TIncorrect = QStringList(51);
inline QStringList TWord = QStringList(51);
inline QStringList TAltWord = QStringList(51);
inline QStringList TFullWord = QStringList(51);
inline QStringList TSaying = QStringList(51);
inline QStringList TEntireLine = QStringList(51);

// Drill log: History(field 0..5, entry 0..200).
inline StringGrid History = StringGrid(5, 200);

// Last drill, bounds 0..50.
inline QStringList SpellAtmpt = QStringList(51);
inline QStringList FirstTry = QStringList(51);
inline QStringList SecondTry = QStringList(51);
inline QStringList LTSaying = QStringList(51);
inline QStringList RetrySpellAtmpt = QStringList(51);
inline QVector<int> RetryTestWord = QVector<int>(51);
inline int LTPercent = 0;

// Mastery. Before any pupil is loaded the record is a new pupil's, so that a file made from it
// (account mode's history, made at start-up) is one.
inline const QString NewPupilMastery = QStringLiteral(
    "Do a drill and I'll tell you what you need to do in order to achieve mastery on that test.");
inline QString Mastery = NewPupilMastery;
inline int MasteryProgress = 0;
inline int MasteryQuota = 0;
inline bool congrats = false;
inline QStringList MasteredWords; // starts with no element
} // namespace Module1
