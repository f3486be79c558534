#pragma once
// A pupil whose records are full: 200 drill-log entries, 50 troublers, a last drill of 50
// words and 200 mastered words, put into the shared records.
#include "mainwindow/pupilfile.h"
#include "shell/module1.h"

namespace FullPupil
{
inline void fillRecords(const QString &password)
{
    for (int i = 1; i <= PupilFileFormat::HistoryRows; ++i)
        PupilRecords::bookDrill(
            QStringLiteral("Grade %1:Test number %2").arg(i % 4 + 1).arg(i), QString::number(10 + i % 5 * 5),
            QString::number(i * 7 % 101), QStringLiteral("12/%1/2026").arg(i % 28 + 1),
            QStringLiteral("%1:%2 AM").arg(i % 12 + 1).arg(i % 60, 2, 10, QLatin1Char('0')));
    for (int i = 1; i <= PupilFileFormat::TroublerSlots; ++i) {
        const QString word = QStringLiteral("neighbour%1").arg(i);
        PupilRecords::addTroubler(QStringLiteral("nabor%1").arg(i), word + QStringLiteral("/neighbor"), word,
                                  QStringLiteral("neighbor"),
                                  QStringLiteral("My %1 lives in the house next to ours.").arg(word));
    }
    for (int i = 1; i <= PupilFileFormat::LastDrillRows; ++i) {
        Module1::SpellAtmpt[i] = QStringLiteral("atempt%1").arg(i);
        Module1::FirstTry[i] = i % 3 ? QStringLiteral("√") : QStringLiteral("X");
        Module1::SecondTry[i] = i % 3 ? QString() : QStringLiteral("√");
        Module1::LTSaying[i] = QStringLiteral("Please spell attempt number %1.").arg(i);
    }
    Module1::LTPercent = 67;
    Module1::MasteredWords.clear();
    for (int i = 1; i <= 200; ++i)
        Module1::MasteredWords << QStringLiteral("mastered%1").arg(i);
    Module1::NamePronounce = QStringLiteral("Ben Chmark");
    Module1::PupilPassword = password;
    Module1::Mastery = QStringLiteral("You have mastered 12 of 20 words.\rKeep going!");
    Module1::MasteryProgress = 12;
    Module1::MasteryQuota = 20;
}

// The shared records hold what fillRecords put there: the newest log entry, the oldest
// troubler, the last word of the last drill and the mastered words.
inline bool recordsIntact()
{
    return Module1::History(1, PupilFileFormat::HistoryRows) == QStringLiteral("Grade 1:Test number 200") &&
           Module1::TWord.at(PupilFileFormat::TroublerSlots) == QStringLiteral("neighbour1") &&
           Module1::LTSaying.at(PupilFileFormat::LastDrillRows) ==
               QStringLiteral("Please spell attempt number 50.") &&
           Module1::MasteredWords.size() == 200;
}
} // namespace FullPupil
