/*
 * Exercises the about box: its layout, its single shared instance, its web link and a sentence it
 * speaks on a modified click. Set-up fixes the version, catches opened links and writes a settings
 * file, so the expected texts and addresses are known before a window is built. The tests fetch
 * the window through the shared accessor, and the clean-up after each one closes it and waits
 * until it is gone, so the next test starts with a new window. Links reach the tests through a
 * recorded list, speech through the engine's transcript.
 */
#include "shell/aboutwindow.h"
#include "platform/updater.h"
#include "shell/menubar1.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "speech/speechchannel.h"
#include "testenv.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QUrl>

class TestAboutWindow : public QObject
{
    Q_OBJECT

    QList<QUrl> m_opened;
    // Must match the spoken text character for character, since the transcript is compared as a
    // whole list.
    const QString m_rhyme =
        QStringLiteral("my master is tobb, he programmed me in every way. He worked like all "
                       "smell, so now you better learn to spell.");

public Q_SLOTS:
    // Qt calls this by name for a registered scheme. It stays out of the private slots because Qt
    // Test runs those as test functions.
    void openUrl(const QUrl &url) { m_opened << url; }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setApplicationVersion("2.4.1");
        // Links are caught here rather than handed to a browser.
        QDesktopServices::setUrlHandler("https", this, "openUrl");
        QDesktopServices::setUrlHandler("http", this, "openUrl");
        // The speech test takes its engine from this channel, so it must exist before that test
        // runs.
        Module1::sc = new SpeechChannel;
        // The link shows the web site named in the settings file.
        const QString settings = Updater::settingsFile();
        QDir().mkpath(QFileInfo(settings).absolutePath());
        QFile f(settings);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file object closes when this function returns, which flushes the text to disk before
        // the first test reads it.
        f.write("[web]\nsite=https://quorvel.example.net/\n");
    }
    void cleanupTestCase()
    {
        // The handlers refer to this object, so they are removed while it still exists.
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
        delete Module1::sc;
        Module1::sc = nullptr;
    }
    void cleanup()
    {
        // Asking first avoids creating a window just to close it.
        if (AboutBox::exists())
            AboutBox::shared()->close();
        // The window may outlive the close call for a moment, so its disappearance is polled for.
        QVERIFY(TestEnv::waitFor([] { return !AboutBox::exists(); }));
    }

    void form()
    {
        AboutBox *about = AboutBox::shared();
        about->show();
        QVERIFY(TestEnv::waitExposed(about));
        QCOMPARE(about->windowTitle(), QStringLiteral("About Quorvel"));
        QCOMPARE(about->size(), QSize(504, 200));
        // Equal minimum and maximum sizes mean the user cannot resize the window.
        QCOMPARE(about->minimumSize(), about->maximumSize());
        QVERIFY(!(about->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(about->palette().color(QPalette::Window), QColor(Qt::white));
        const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
        // Centred, then raised by 70 pixels: on a screen 1024 high, (1024 - 200) / 2 - 70 gives
        // 342.
        QCOMPARE(about->geometry().y(), (screenHeight - 200) / 2 - 70); // the content's top edge

        struct Expected {
            const char *name;
            QRect geometry;
            Qt::Alignment horizontal;
            bool bold, underline;
            QColor colour;
        };
        // Right-aligned labels share an edge: 360 + 128 and 325 + 163 both give 488. Moving one
        // means adjusting the other.
        const Expected controls[] = {
            {"AboutText", QRect(17, 150, 474, 15), Qt::AlignHCenter, false, false, Qt::black},
            {"StaticText1", QRect(360, 120, 128, 17), Qt::AlignRight, false, true, QColor(0, 0, 255)},
            {"VersionText", QRect(17, 102, 91, 16), Qt::AlignLeft, true, false, Qt::black},
            {"StaticText4", QRect(17, 165, 474, 15), Qt::AlignHCenter, false, false, Qt::black},
            {"StaticText6", QRect(17, 122, 237, 18), Qt::AlignLeft, true, false, Qt::black},
            {"StaticText3", QRect(325, 102, 163, 16), Qt::AlignRight, false, false, Qt::black},
        };
        for (const Expected &e : controls) {
            auto *label = about->findChild<QLabel *>(e.name);
            // A missing label ends the test here, before the pointer is used, and the message
            // names it.
            QVERIFY2(label, e.name);
            QCOMPARE(label->geometry(), e.geometry);
            // The mask drops the vertical flags, so only the horizontal part is compared.
            QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, e.horizontal);
            // The form's 11 points as pixels, a step smaller where the text would not fit otherwise.
            QVERIFY2(label->font().pixelSize() <= 11 && label->font().pixelSize() >= 9, e.name);
            QCOMPARE(label->font().bold(), e.bold);
            QCOMPARE(label->font().underline(), e.underline);
            QCOMPARE(label->palette().color(QPalette::WindowText), e.colour);
            QVERIFY2(!label->text().isEmpty(), e.name);
            QCOMPARE(label->textInteractionFlags(), Qt::NoTextInteraction);
        }
        auto *canvas = about->findChild<QWidget *>("Canvas2");
        QVERIFY(canvas);
        QCOMPARE(canvas->geometry(), QRect(0, 0, 504, 97));
        QCOMPARE(about->VersionText->text(), QStringLiteral("Version 2.4.1"));
        QVERIFY(about->StaticText3->text().startsWith("Programming:"));
        QCOMPARE(about->StaticText1->text(), QUrl(AboutBox::makerAddress()).host());
        // The title picture is painted across the top.
        QVERIFY(Resources::QVTitle());
        // Every fourth pixel in each direction is sampled, and both loops stop at the first one
        // that is not white. At one image pixel per unit, 504 by 97 gives at most 126 times 25
        // samples.
        const QImage top = canvas->grab().toImage();
        bool drawn = false;
        for (int y = 0; y < top.height() && !drawn; y += 4) {
            for (int x = 0; x < top.width() && !drawn; x += 4)
                drawn = top.pixelColor(x, y) != QColor(Qt::white);
        }
        QVERIFY(drawn);
    }

    void oneSharedWindow()
    {
        AboutBox *about = AboutBox::shared();
        about->show();
        // A marker text: had the accessor built or refilled a window, the version would have
        // replaced it.
        about->VersionText->setText("kept");
        QCOMPARE(AboutBox::shared(), about); // the same window, contents untouched
        QCOMPARE(about->VersionText->text(), QStringLiteral("kept"));

        // Close Window is enabled while it is in front, and closes it.
        about->activateWindow();
        // Item states are refreshed by this call, so it has to follow the activation.
        MenuBar1::shared()->updateEnabling();
        QVERIFY(MenuBar1::shared()->item("CloseWindowMenu")->isEnabled());
        QVERIFY(MenuBar1::shared()->dispatch("CloseWindowMenu"));
        QVERIFY(TestEnv::waitFor([] { return !AboutBox::exists(); }));

        AboutBox *again = AboutBox::shared();
        QVERIFY(again->VersionText->text().startsWith("Version "));
        // The marker is gone, which shows that closing discarded the old window and the accessor
        // built a new one.
        QCOMPARE(again->VersionText->text(), QStringLiteral("Version 2.4.1"));
    }

    void link()
    {
        AboutBox *about = AboutBox::shared();
        about->show();
        QVERIFY(TestEnv::waitExposed(about));
        // Enter and leave are sent directly, so the result does not hang on where the real pointer
        // is. The cursor is read from the window, not from the label.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(about->StaticText1, &enter);
        QCOMPARE(about->cursor().shape(), Qt::PointingHandCursor);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(about->StaticText1, &leave);
        QCOMPARE(about->cursor().shape(), Qt::ArrowCursor);

        // The list is shared by the whole test object, so earlier entries are dropped before the
        // click.
        m_opened.clear();
        QTest::mouseClick(about->StaticText1, Qt::LeftButton);
        // Comparing whole lists also fails if one click opens the link twice.
        QCOMPARE(m_opened, QList<QUrl>{QUrl(AboutBox::makerAddress())});
        QVERIFY(AboutBox::exists());
        QVERIFY(about->isVisible());
    }

    void hiddenRhyme_data()
    {
        // Modifiers travel as a plain int, a type the data table handles without registration, and
        // are cast back at the click.
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("spoken");
        QTest::newRow("plain click") << int(Qt::NoModifier) << false;
        QTest::newRow("shift click") << int(Qt::ShiftModifier) << false;
        QTest::newRow("option click") << int(Qt::AltModifier) << true;
        QTest::newRow("control click") << int(Qt::ControlModifier) << true;
    }
    void hiddenRhyme()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, spoken);
        Module1::Talkative = false; // not consulted
        // Reset for each row, so a true value afterwards can only come from this click.
        Module1::spk = false;
        AboutBox *about = AboutBox::shared();
        about->show();
        QVERIFY(TestEnv::waitExposed(about));
        SpeechEngine *engine = Module1::sc->engine();
        engine->clearTranscript();
        QTest::mouseClick(about->StaticText3, Qt::LeftButton, Qt::KeyboardModifiers(modifiers));
        // The exact list is expected: the rhyme once for Option or Control, nothing at all for a
        // plain or Shift click.
        QCOMPARE(engine->transcript(), spoken ? QStringList{m_rhyme} : QStringList{});
        QCOMPARE(Module1::spk, spoken);
    }
};

QV_TEST_MAIN(TestAboutWindow)
#include "tst_aboutwindow.moc"
