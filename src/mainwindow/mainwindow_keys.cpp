// The on-screen letter keyboard, the spoken echo of typed letters and the correction board.
#include <QPainter>
#include <QPushButton>

#include "mainwindow/mainwindow.h"
#include "platform/movieplayer.h"
#include "platform/sound.h"
#include "platform/ticks.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "speech/speechchannel.h"

#include <algorithm>

void Module1::MakeAlphaButton()
{
    if (!MainWindow::exists())
        return;
    MainWindow *mw = MainWindow::shared();
    const int base = ShiftIsDown ? 64 : 96;
    for (int i = 1; i <= 26; ++i)
        mw->AlphaButton[i]->setText(QString(QChar(base + i)));
}

void MainWindow::AlphaButton_Action(int index)
{
    QPushButton *button = AlphaButton.value(index);
    if (!button)
        return;
    // The buttons are told apart by caption, so a re-captioned button inserts what it shows.
    if (!SpellAttempt->isReadOnly()) {
        const QString caption = button->text();
        if (caption.compare(QStringLiteral("Spc"), Qt::CaseInsensitive) == 0) {
            SpellAttempt->insert(QStringLiteral(" "));
            PressedAlpha(QStringLiteral(" "));
        } else if (caption == QStringLiteral("←")) {
            bool deleted = true;
            if (SpellAttempt->hasSelectedText())
                SpellAttempt->del();
            else if (SpellAttempt->cursorPosition() > 0)
                SpellAttempt->backspace();
            else
                deleted = false;
            if (deleted)
                PressedAlpha(QString(QChar(8)));
        } else {
            SpellAttempt->insert(caption);
            PressedAlpha(caption);
        }
    }
    button->setDown(false);
}

bool MainWindow::SpellAttempt_KeyDown(const QString &)
{
    // Every key keeps the owl quiet; what is echoed waits until the field has taken the key in.
    if (Module1::test)
        Module1::idlecount = Ticks() + 1200;
    return false;
}

void MainWindow::SpellAttempt_Typed(const QString &key)
{
    // Only what went into the field (or a Backspace that took something out) is echoed: a
    // control key that changed the text is an edit of the field's own, not a letter.
    const bool backspace = key == QString(QChar(8));
    const bool letters = std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c.isPrint(); });
    if (backspace || letters)
        PressedAlpha(key);
}

void MainWindow::PressedAlpha(const QString &key)
{
    using namespace Module1;
    if (!test)
        return;
    idlecount = Ticks() + 1200;
    if (SpellAttempt->isReadOnly() || SpellingOut || !SpeakLetters)
        return;
    if (key == QString(QChar(13)) || key == QString(QChar(3)))
        return;
    MoviePlayer1->Stop();
    const int code = key.size() == 1 ? key.at(0).unicode() : -1;
    if (code == 8) {
        if (Sound *bs = Resources::BSSound())
            bs->Play();
        return;
    }
    if (!sc)
        return;
    QString sentence;
    if (code == 'A')
        sentence = QStringLiteral("capital eh");
    else if (code == 'a')
        sentence = QStringLiteral("eh");
    else if (code == ' ')
        sentence = QStringLiteral("space");
    else if (code == '\'')
        sentence = QStringLiteral("apostrophe");
    else if (code == '-')
        sentence = QStringLiteral("dash");
    else if (code >= 'B' && code <= 'Z')
        sentence = QStringLiteral("capital ") + key;
    else
        sentence = key;
    sc->Say(sentence, true, true);
}

void MainWindow::MakeCorrectionBase()
{
    correctionbase = QImage(455, 57, QImage::Format_RGB32);
    correctionbase.fill(Qt::white);
    {
        QPainter p(&correctionbase);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(237, 243, 254));
        p.drawRoundedRect(QRect(1, 1, 452, 55), 4, 4);
        // The outline's 2-pixel pen lies inside the 455 x 57 frame.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(127, 127, 127), 2));
        p.drawRoundedRect(QRectF(1, 1, 453, 55), 4, 4);
    }
    correctiongraphic = QImage(455, 57, QImage::Format_RGB32);
    correctiongraphic.fill(Qt::white);
    {
        QPainter p(&correctiongraphic);
        p.drawImage(0, 0, correctionbase);
    }
    if (CorrectionCanvas)
        CorrectionCanvas->update();
}
