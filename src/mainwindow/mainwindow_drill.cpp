// Starting and stopping a drill, the drill order, words per drill, repeat, and the end-of-drill
// bookkeeping with its mastery texts.
#include "mainwindow/mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

#include "drill/thread1.h"
#include "drill/thread5.h"
#include "platform/coopthread.h"
#include "platform/movieplayer.h"
#include "platform/ticks.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/waitguard.h"
#include "shell/resources.h"
#include "shell/suremodal.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"

using namespace Module1;

namespace
{

// The words-per-drill choices, by pop-up index.
constexpr int kWordChoices[] = {10, 15, 20, 25, 30, 40, 50};
// Taken from the array itself, so the bounds check in SetNumWords follows any change to the
// choices.
constexpr int kChoiceCount = int(sizeof kWordChoices / sizeof kWordChoices[0]);

// How long the stop waits for a drill step to notice it before unwinding it.
constexpr int kStopGraceMs = 5000;

// A start or stop is under way: a second press meanwhile does nothing.
bool g_startStopBusy = false;

// The locale's abbreviated date: its long form without the weekday, the month's name shortened
// ("Dec 13, 2026", "13 Dec 2026").
QString abbreviatedDate(const QLocale &locale, const QDate &date)
{
    // A weekday is written ddd or dddd and a day number d or dd, so three or more leave the day
    // number alone.
    static const QRegularExpression weekday(QStringLiteral("d{3,4}"));
    static const QRegularExpression edges(QStringLiteral("^[\\s,]+|[\\s,]+$"));
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // For "dddd, MMMM d, yyyy" the steps above leave ", MMM d, yyyy". Trimming blanks and commas
    // at both ends gives "MMM d, yyyy".
    format.remove(edges);
    return locale.toString(date, format);
}

// The locale's short time, never with seconds (some locales' short form has them).
QString shortTime(const QLocale &locale, const QTime &time)
{
    // The separator goes with the seconds, so "HH:mm:ss" becomes "HH:mm". A format without seconds
    // passes unchanged.
    static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(seconds);
    return locale.toString(time, format);
}

const QChar CR = QChar(13);
const QChar Quote = QLatin1Char('"');

void setTextColor(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    w->setPalette(pal);
}

void say(const QString &text)
{
    // Without a speech channel the text is dropped, so callers need no check of their own.
    if (sc)
        sc->Say(text, true, true);
}

void emptyLastDrill()
{
    // 51 empty strings give indexes 0 to 50. Drill words count from 1 and the largest
    // words-per-drill choice is 50, so the two sizes must change together.
    FirstTry = QStringList(51);
    SecondTry = QStringList(51);
    SpellAtmpt = QStringList(51);
}

bool validWordCount(int n)
{
    // StartTestMethod uses this to catch a NumWrds that did not come from SetNumWords.
    for (int choice : kWordChoices)
        if (choice == n)
            return true;
    return false;
}

template <typename T> void shuffle(QVector<T> &v)
{
    // Walks from the last element down and swaps each with one at 0 to i. The upper bound of
    // bounded() is exclusive, hence i + 1. Lists of no or one element are left as they are.
    for (int i = int(v.size()) - 1; i > 0; --i)
        std::swap(v[i], v[Platform::random().bounded(i + 1)]);
}

QString masteredKey()
{
    // Bars stand at both ends as well as between words, so "cat" and "dog" give "|cat|dog|" and
    // each word has a bar on either side.
    return QStringLiteral("|") + MasteredWords.join(QLatin1Char('|')) + QStringLiteral("|");
}

bool isMastered(const QString &key, const QString &word)
{
    // Searching with the bars matches whole words only: "at" is not found in "|cat|dog|". Case
    // counts, so "Polish" and "polish" are different words.
    return key.contains(QStringLiteral("|") + word + QStringLiteral("|"), Qt::CaseSensitive);
}

// The leading number of a text, as a reader of typed numbers takes it: blanks skipped, then
// digits with an optional fraction; 0 when no number stands there.
double leadingNumber(const QString &text)
{
    int i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    int end = i;
    // A sign is accepted here, but a sign with no digit after it still gives 0 below.
    if (end < text.size() && (text.at(end) == QLatin1Char('-') || text.at(end) == QLatin1Char('+')))
        ++end;
    bool digits = false, point = false;
    for (; end < text.size(); ++end) {
        const QChar c = text.at(end);
        // isDigit also accepts digits of other scripts, so the range check keeps only 0 to 9.
        if (c.isDigit() && c.unicode() < 128) {
            digits = true;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            // The first character that does not fit ends the number, as does a second point: "12b"
            // reads as 12 and "1.2.3" as 1.2.
            break;
        }
    }
    if (!digits)
        return 0;
    return text.mid(i, end - i).toDouble();
}

QString numberText(double v)
{
    // Whole values are written without a fraction, so 13.0 gives "13" while 2.5 stays "2.5".
    if (v == double(qint64(v)))
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

} // namespace

// ---- Words per drill. ----

void MainWindow::SetNumWords(int index)
{
    // An index outside the table, such as the -1 of a pop-up with nothing selected, leaves NumWrds
    // as it was. Index 2 gives 20.
    if (index >= 0 && index < kChoiceCount)
        NumWrds = kWordChoices[index];
}

// ---- The drill order. ----

void MainWindow::PickWordsMethod()
{
    // Builds Unique as word indexes in drill order: words not yet mastered first, then mastered
    // ones, then repeats if the test is too short.
    const QVector<int> words = DrillableWords();
    const int n = int(words.size());
    const QString key = masteredKey();
    QVector<int> unmastered, mastered;
    for (const int i : words)
        (isMastered(key, Word.at(i)) ? mastered : unmastered).append(i);
    shuffle(unmastered);
    // The 0 only fills index 0, so drill words start at index 1 and the last index equals the
    // number of words.
    Unique = QVector<int>{0} + unmastered;
    // With no words the fill loop below would have nothing to draw from.
    if (n == 0)
        return;
    // Only a shortfall is filled; a longer list is not cut. With NumWrds 10, 6 unmastered and 3
    // mastered words, all 9 go in and one more is drawn at random. With 30 unmastered words, all
    // 30 stay.
    if (ubound(Unique) < NumWrds) {
        shuffle(mastered);
        while (ubound(Unique) < NumWrds) {
            if (!mastered.isEmpty()) {
                Unique.append(mastered.takeLast());
            } else {
                // generateDouble is below 1, so the index runs from 0 to n - 1. The draw is from
                // all the words, so the same word can come up again.
                Unique.append(words.at(int(Platform::random().generateDouble() * n)));
            }
        }
    }
}

// ---- Start and stop. ----

void MainWindow::StartTestMethod()
{
    if (g_startStopBusy)
        return;
    // No drill starts while a save or quit is under way for the pupil it would drill.
    if (!test && WaitGuard::busy())
        return;
    // Release clears the flag on every way out, including the early returns. The flag belongs to
    // the file and not to the window, so clearing it is valid even when the window has gone during
    // a wait. That is also why self is checked after each wait, before any member is used.
    g_startStopBusy = true;
    QPointer<MainWindow> self(this);
    struct Release {
        ~Release() { g_startStopBusy = false; }
    } release;

    // One method serves both presses: with test clear it starts a drill, with test set it goes on
    // to the stop path.
    if (!test) {
        const bool pupil = !LoadPupilLabel->text().isEmpty();
        const bool testLoaded = !LoadTestLabel->text().isEmpty();
        if (!pupil) {
            // The test is mentioned only when none is loaded and the pupil is allowed to choose
            // one.
            say(!testLoaded && !DTestSelecting
                    ? QStringLiteral("You must choose a pupil and a test before starting the drill.")
                    : QStringLiteral("You must choose a pupil before starting the drill."));
            return;
        }
        if (!testLoaded) {
            say(DTestSelecting
                    ? QStringLiteral("tell your teacher to assign you a test or turn test selection "
                                     "back on in the preferences")
                    : QStringLiteral("you must choose a test before starting the drill."));
            return;
        }
        // A test without words (or only words without a spelling) has nothing to drill.
        if (DrillableWords().isEmpty()) {
            Module1::DoMessageDialog(QStringLiteral("The test \"") + LoadTestLabel->text() +
                                     QStringLiteral("\" has no words. Please choose another test."));
            return;
        }
        // A words-per-drill value that is not one of the choices reads as the first choice.
        if (!validWordCount(NumWrds))
            NumWrds = kWordChoices[0];

        // When drills may not be cancelled the button is disabled instead of turning into Stop
        // Drill.
        if (NoCancelTest) {
            StartTestButton->setEnabled(false);
        } else {
            StartTestButton->setText(QStringLiteral("Stop Drill"));
            if (QPixmap *pic = Resources::Stoppict())
                StartTestButton->setIcon(QIcon(*pic));
        }
        for (QWidget *w : {static_cast<QWidget *>(NewPupilButton), static_cast<QWidget *>(ShowResultsButton),
                           static_cast<QWidget *>(LogoffButton), static_cast<QWidget *>(ChoosePupilButton),
                           static_cast<QWidget *>(ChooseTestButton)})
            w->setEnabled(false);
        setTextColor(StaticNumWords, QColor(128, 128, 128));
        IntegrateCheckbox->setEnabled(false);
        NumberWords->setEnabled(false);

        // Must follow the check of NumWrds above, because the list is filled up to that number.
        PickWordsMethod();
        PreviewWordsDone = false;
        Counter = RetryCounter = Correct = Incorrect = RetriedCorrect = Percentage = 0;
        Retry = false;
        VerdictDue = false;
        KillSpeechQueue();
        // Keeps RepeatMethod from doing anything until Submitted is cleared.
        Submitted = true;
        SpellingOut = false;
        emptyLastDrill();
        // An earlier run may still be winding down. It has to end before the thread is run again,
        // and the window may be closed meanwhile.
        while (Threader && Threader->isRunning()) {
            idleMoment(2);
            if (!self)
                return;
        }
        if (Threader)
            Threader->Run();
        return;
    }

    // Stop path.
    Sure = false;
    MoviePlayer1->Stop();
    const QString question = QStringLiteral("Are you sure you want to stop this drill?");
    SureModal *ask = SureModal::shared();
    ask->label1->setText(question);
    say(question);
    waitingForModal = true;
    ask->showModal(this);
    waitingForModal = false;
    if (!self)
        return;

    // The drill goes on with its counters untouched. Returning only after the speech ends keeps
    // the busy flag up, so another press until then is ignored.
    if (!Sure) {
        KillSpeechQueue();
        say(QStringLiteral("let's continue."));
        while (StillSpeaking())
            idleMoment(2);
        return;
    }

    // Tells the drill step to end. It is cleared again at the bottom, after the thread has
    // stopped, so that the next drill does not start with it set.
    if (Threader)
        Threader->die = true;
    test = false;
    VerdictDue = false;
    // Stays disabled until the old thread has ended, further down.
    StartTestButton->setEnabled(false);
    MoviePlayer1->Stop();
    KillSpeechQueue();
    say(QStringLiteral("Drill stopped."));
    // A painter cannot work on a null image, so both pictures must exist. They are the same size,
    // so the blank board covers the old one completely.
    if (!correctionbase.isNull() && !correctiongraphic.isNull()) {
        QPainter p(&correctiongraphic);
        p.drawImage(0, 0, correctionbase);
    }
    ShowCorrectionGraphic();
    // A drill stopped during a cheer leaves no cheering owl behind: what is still said is
    // said with the ordinary face.
    putOwlAtRest();
    Status->setText(QStringLiteral("Status : Idle"));
    StartTestButton->setText(QStringLiteral("Start Drill"));
    if (QPixmap *pic = Resources::Pencil())
        StartTestButton->setIcon(QIcon(*pic));
    // Each control returns only as far as its preference allows, so a plain enable of all of them
    // would lift restrictions.
    ChooseTestButton->setEnabled(!DTestSelecting);
    LogoffButton->setEnabled(!IndividualAccountMode);
    ChoosePupilButton->setEnabled(!IndividualAccountMode);
    NewPupilButton->setEnabled(!IndividualAccountMode && !DNewPupil);
    ShowResultsButton->setEnabled(true);
    if (!DNumberWords) {
        NumberWords->setEnabled(true);
        setTextColor(StaticNumWords, QColor(0, 0, 0));
    }
    IntegrateCheckbox->setEnabled(!DIntegrate);
    SpellAttempt->setReadOnly(true);
    Counter = RetryCounter = Correct = Incorrect = RetriedCorrect = Percentage = 0;
    Retry = false;
    for (QLabel *l : {CorrectCounter, IncorrectCounter, CorrectPercent, RetriedCounter})
        l->setText(QStringLiteral("0"));
    SpellAttempt->setText(QString());
    emptyLastDrill();

    // Every wait of a drill step ends once the drill is no longer running; a step that does not
    // notice within the grace time is unwound, so the window can never hang here.
    const int deadline = Ticks() + kStopGraceMs * 60 / 1000;
    bool killed = false;
    while (Threader && Threader->isRunning()) {
        // Kill is called once at most. The loop then still waits until the thread reports that it
        // is no longer running.
        if (!killed && Ticks() > deadline) {
            Threader->Kill();
            killed = true;
        }
        Fibers::sleepMs(10);
        if (!self)
            return;
    }
    // The step may have posed the owl again before it noticed the stop.
    putOwlAtRest();
    // Only now is the old thread finished, so a new drill cannot overlap it.
    StartTestButton->setEnabled(true);
    ParseLoadTest();
    if (Threader)
        Threader->die = false;
}

void MainWindow::putOwlAtRest()
{
    OwlMode = 1;
    OwlBodyFrame = 0;
    // The animation is stopped before the resting picture is put up, so no later frame is drawn
    // over it.
    Timer3->setMode(0);
    OwlBodyCanvas->showPicture(Resources::owlbody1(), QRect(0, 0, 100, 118));
}

void MainWindow::RepeatMethod()
{
    // The repeat is also refused when there is no repeat thread to run.
    if (Submitted || !Threadz)
        return;
    QPointer<MainWindow> self(this);
    // A repeat asked for during another one is not dropped: it waits for the first to end, then
    // runs.
    while (Threadz->isRunning()) {
        idleMoment(2);
        if (!self)
            return;
    }
    Threadz->Run();
}

// ---- End of drill. ----

void MainWindow::CalcEndofDrill()
{
    // Book the drill: the first free entry, or the last one after the oldest has dropped out.
    const int last = History.ubound(2);
    // Entries count from 1, and an empty field 1, the test name, marks a free one. The loop stops
    // at the last entry without looking at it, so that entry is checked separately below.
    int i = 1;
    while (i < last && !History(1, i).isEmpty())
        ++i;
    if (i == last && !History(1, last).isEmpty()) {
        // Every entry moves down one place, overwriting the oldest at 1. Copying upwards from j =
        // 1 reads each entry before it is replaced, and i stays at the last place for the new
        // drill.
        for (int j = 1; j < last; ++j)
            for (int field = 1; field <= 5; ++field)
                History(field, j) = History(field, j + 1);
    }
    // Read once for both fields, so date and time cannot fall on different sides of midnight.
    const QDateTime now = Platform::now();
    const QLocale locale; // the user's, unless set otherwise
    History(1, i) = LoadTestLabel->text();
    History(2, i) = QString::number(NumWrds);
    History(3, i) = QString::number(Percentage);
    // The last drill's own score goes with its answers, whoever books it (the verdict or an end).
    LTPercent = Percentage;
    History(4, i) = abbreviatedDate(locale, now.date());
    History(5, i) = shortTime(locale, now.time());

    Status->setText(QStringLiteral("Status : Idle"));
    // Comes before the count below, which must see the words as reloaded.
    ParseLoadTest();

    // Only the words a drill presents can be mastered.
    const QVector<int> words = DrillableWords();
    // The quota is the number of drillable words and the progress is how many of them are
    // mastered, so mastery means all of them.
    MasteryQuota = int(words.size());
    MasteryProgress = 0;
    const QString key = masteredKey();
    for (const int w : words)
        if (isMastered(key, Word.at(w)))
            ++MasteryProgress;
    const QString name = LoadTestLabel->text();

    // A test that reloads without words has nothing mastered.
    if (MasteryQuota > 0 && MasteryProgress >= MasteryQuota) {
        congrats = true;
        OwlMode = 3;
        OwlBodyCanvas->showPicture(Resources::owlbody5(), QRect(0, 0, 100, 118));
        // Each branch builds two versions: Mastery holds the text with line breaks and quotation
        // marks, and sentences holds the wording to be spoken.
        QStringList sentences;
        const QString head =
            QStringLiteral("Congratulations!") + CR + CR + QStringLiteral("You've mastered ");
        auto is = [&](const char *levelName) {
            // Compares the whole name, ignoring case, so a test whose name merely contains one of
            // these does not match.
            return name.compare(QLatin1String(levelName), Qt::CaseInsensitive) == 0;
        };
        if (is("1 Basic Words")) {
            Mastery = head + QStringLiteral("\"1 Basic Words\".") + CR + CR +
                      QStringLiteral("Now try drilling on \"2 Intermediate Words\".");
            sentences << QStringLiteral("Congratulations! You've mastered basic words.")
                      << QStringLiteral("Now try drilling on intermediot Words.");
        } else if (is("2 Intermediate Words")) {
            Mastery = head + QStringLiteral("\"Intermediate Words\".") + CR + CR +
                      QStringLiteral("Now try drilling on \"Tricky Words\".");
            sentences << QStringLiteral("Congratulations! You've mastered intermediot words.")
                      << QStringLiteral("Now try drilling on Tricky Words.");
        } else if (is("3 Tricky Words")) {
            Mastery = head + QStringLiteral("\"3 Tricky Words\".") + CR + CR +
                      QStringLiteral("Now try drilling on \"Difficult Words\".");
            sentences << QStringLiteral("Congratulations! You've mastered Tricky words.")
                      << QStringLiteral("Now try drilling on Difficult Words.");
        } else if (is("4 Difficult Words")) {
            Mastery = head + QStringLiteral("\"4 Difficult Words\".") + CR + CR +
                      QStringLiteral("You are a master speller!");
            sentences << QStringLiteral("Congratulations! You've mastered Difficult words.")
                      << QStringLiteral("You are a master speller!");
        } else if (name.contains(QStringLiteral("Level "), Qt::CaseInsensitive)) {
            // "Level " is six characters long, so "Level 12" leaves "12", and next becomes "13".
            const double level = leadingNumber(name.mid(6));
            const QString next = numberText(level + 1);
            Mastery = head + Quote + name + Quote + QStringLiteral(".") + CR + CR;
            sentences << QStringLiteral("Congratulations! You've mastered ") + name + QStringLiteral("!");
            // Level 28 still leads on to 29. From 29 upwards no further level is named.
            if (level < 29) {
                Mastery += QStringLiteral("Now try drilling on \"Level ") + next + QStringLiteral("\".");
                sentences << QStringLiteral("Now try drilling on Level ") + next;
            } else {
                Mastery += QStringLiteral("You are a master speller!") + CR + CR +
                           QStringLiteral("Now try drilling on \"Basic Words\"\".");
                sentences << QStringLiteral("You are a master speller! Now try drilling on Basic Words.");
            }
        } else {
            Mastery = head + Quote + name + Quote + QStringLiteral(".");
            sentences << QStringLiteral("Congratulations! You've mastered ") + name + QStringLiteral("!");
        }
        // Only the speech depends on Talkative; the Mastery text is set either way.
        if (Talkative)
            SayQueue << sentences;
        return;
    }

    congrats = false;
    // For a test with words this is at least 1, since full mastery has already returned above.
    const int r = MasteryQuota - MasteryProgress;
    Mastery = QStringLiteral("You need to master ") + QString::number(r) +
              QStringLiteral(" more words in order to achieve mastery of") + CR + Quote + name + Quote +
              QStringLiteral(". ");
    // The limits fall from step to step, so the first match wins: 130 takes the second remark, and
    // so does exactly 140. With 9 or fewer words left no remark is added.
    if (r > 140)
        Mastery += QStringLiteral("We've got a ways to go. Keep trying.");
    else if (r > 120)
        Mastery += QStringLiteral("We still have a ways to go. But we're getting there.");
    else if (r > 100)
        Mastery += QStringLiteral("We're on track. Do you have any Troublers you can study?");
    else if (r > 80)
        Mastery += QStringLiteral("We still have some work to do. Don't give up now.");
    else if (r > 40)
        Mastery += QStringLiteral("Do you believe you've learned any new words yet?");
    else if (r > 9)
        Mastery += QStringLiteral("You could achieve mastery in one drill if you keep trying.");
}
