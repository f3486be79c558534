// Every text the program shows or speaks, and the help page, speaks of this desktop: no word of
// another system's desktop, and no folder that the program does not make.
#include "testenv.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace
{
// One piece of scanned text with the path it was read from. A C++ file gives one entry per joined
// literal; a form, the desktop entry or the help page gives a single entry.
struct Text {
    QString file;
    QString text;
};

// The string literals of a C++ source, adjacent literals joined as the compiler joins them;
// comments and character literals are passed over.
QStringList literalsOf(const QString &src)
{
    QStringList out;
    // True only while nothing but white space and comments has followed the last string literal,
    // so the next one belongs to it.
    bool joinNext = false;
    const qsizetype n = src.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = src.at(i);
        // Comments are tested before quotes, so an apostrophe or quote mark in a comment cannot
        // open a literal. The line break is left for the next pass, and joinNext is untouched, so
        // two literals with a comment between them still join.
        if (src.mid(i, 2) == u"//") {
            i = src.indexOf(u'\n', i);
            // A comment on a last line without a line break gives -1, and the scan ends with what
            // it has.
            if (i < 0)
                break;
            continue;
        }
        if (src.mid(i, 2) == u"/*") {
            const qsizetype end = src.indexOf(u"*/", i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        // In 1'000 the apostrophe follows a digit and falls through to the bottom of the loop as
        // an ordinary character. Otherwise it would swallow the source up to the next apostrophe.
        if (c == u'\'' && !(i > 0 && src.at(i - 1).isDigit())) { // not a digit separator
            qsizetype j = i + 1;
            // A backslash takes the next character with it, so '\'' ends at its third apostrophe.
            // A '"' is passed over here too and does not open a string.
            while (j < n && src.at(j) != u'\'')
                j += src.at(j) == u'\\' ? 2 : 1;
            i = j + 1;
            joinNext = false;
            continue;
        }
        if (c == u'"') {
            QString lit;
            if (i > 0 && src.at(i - 1) == u'R') { // raw literal R"delim( … )delim"
                const qsizetype open = src.indexOf(u'(', i);
                // The closing mark is built from the delimiter. In R"x(a"b)x" the delimiter is x,
                // the close is )x" and the text is a"b; the inner quote does not end it. No
                // escapes are translated.
                const QString close = u')' + src.mid(i + 1, open - i - 1) + u'"';
                const qsizetype end = src.indexOf(close, open);
                lit = src.mid(open + 1, end - open - 1);
                i = end + close.size();
            } else {
                qsizetype j = i + 1;
                while (j < n && src.at(j) != u'"') {
                    if (src.at(j) == u'\\' && j + 1 < n) {
                        const QChar e = src.at(j + 1);
                        // Besides \n and \t, an escape gives the character after the backslash, so
                        // \" becomes a plain quote and the texts compare as the user sees them.
                        lit += e == u'n' ? QChar(u'\n') : e == u't' ? QChar(u'\t') : e;
                        j += 2;
                    } else {
                        lit += src.at(j++);
                    }
                }
                i = j + 1;
            }
            // "ab" "cd" becomes the one entry abcd, so a sentence split over source lines can be
            // matched across the split.
            if (joinNext && !out.isEmpty())
                out.last() += lit;
            else
                out << lit;
            joinNext = true;
            continue;
        }
        // Code between two literals separates them: the comma in f("a", "b") makes two entries.
        if (!c.isSpace())
            joinNext = false;
        ++i;
    }
    return out;
}

QString readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty text. The checks for known texts and for minimum
    // counts are what make that show.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// The help page as read: tags dropped, white space folded.
QString pageText(const QString &html)
{
    QString text = html;
    // Each tag becomes a space, not nothing, so "<p>one</p><p>two</p>" reads "one two" and not
    // "onetwo", which would hide words from the \b patterns. Tags that run over several lines are
    // matched as well, since [^>] includes line breaks.
    text.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
    return text.simplified();
}
} // namespace

// The texts are gathered once in initTestCase, which Qt Test runs before the other slots; the test
// functions only read them.
class TestLinuxWords : public QObject
{
    Q_OBJECT
    QList<Text> m_texts;
    // Counts .cpp and .h files only, for the lower bound in scansTheTexts.
    int m_sources = 0;

private Q_SLOTS:
    void initTestCase()
    {
        const QString src = TestEnv::sourceDir() + QStringLiteral("/src");
        QDirIterator it(src, {"*.cpp", "*.h", "*.ui", "*.desktop"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString content = readAll(path);
            if (path.endsWith(".cpp") || path.endsWith(".h")) {
                ++m_sources;
                for (const QString &lit : literalsOf(content))
                    m_texts.append({path, lit});
            } else {
                m_texts.append({path, pageText(content)}); // forms and the desktop entry, whole
            }
        }
        // The name filters above do not include *.htm, so the help page is added by its own path.
        const QString help = src + QStringLiteral("/resources/help/index.htm");
        m_texts.append({help, pageText(readAll(help))});
    }

    // The scan reads the program's own texts: many sources, and texts known to be there.
    void scansTheTexts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::newRow("first-run question") << "settings/firstrunaccount.cpp"
                                            << "Use my user account to store history";
        // This row is found only if the whole sentence is one entry with its \" turned into plain
        // quotes, so it checks both the joining and the escapes of literalsOf.
        QTest::newRow("split sentence")
            << "shell/startupconfig.cpp"
            << "Unable to make network connection. Please make sure you can mount the server volume and that "
               "the \"Quorvel Network\" link points to an actual folder. Preferences will be read locally.";
        QTest::newRow("spoken congratulation") << "mainwindow/mainwindow_drill.cpp"
                                               << "Now try drilling on intermediot Words.";
        QTest::newRow("help page") << "resources/help/index.htm" << "Where things are kept";
    }
    void scansTheTexts()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        // The tests below look for unwanted texts and would pass on an empty list. These lower
        // bounds make a scan that read the wrong folder, or almost nothing, fail.
        QVERIFY2(m_sources > 100, qPrintable(QString::number(m_sources)));
        QVERIFY2(m_texts.size() > 1500, qPrintable(QString::number(m_texts.size())));
        bool found = false;
        // The text must be in the named file; the same words elsewhere do not count.
        for (const Text &t : m_texts)
            found = found || (t.file.endsWith("/src/" + file) && t.text.contains(text));
        QVERIFY2(found, qPrintable(text));
    }

    void noWordOfAnotherDesktop_data()
    {
        QTest::addColumn<QString>("pattern");
        // Case matters where a word also has an ordinary use: "Dock" is caught but "dock" is not.
        QTest::addColumn<bool>("anyCase");
        QTest::addColumn<QString>("sample"); // a text the pattern must catch
        // Catches Mac, Mac OS and MacOS. The closing \b keeps out longer words such as Machine,
        // and also Macs, which therefore has its own row.
        QTest::newRow("Mac, Mac OS") << "\\bMac ?(OS)?\\b" << false << "on this Mac again";
        QTest::newRow("Macs") << "\\bMacs\\b" << false << "to your other Macs.";
        QTest::newRow("alias") << "\\balias(es)?\\b" << true << "A network alias will now be created.";
        QTest::newRow("Finder") << "\\bFinder\\b" << false << "Show it in the Finder.";
        // Either half is enough: the words, or the key sign U+2318 by itself.
        QTest::newRow("Command key") << "\\bCommand[- ]key|\u2318" << true << "hold down the Command key";
        QTest::newRow("Option key") << "\\bOption[- ]key\\b" << true << "Option-key click";
        QTest::newRow("Dock") << "\\bDock\\b" << false << "Keep it in the Dock.";
        QTest::newRow("System Preferences") << "\\bSystem Preferences\\b" << false << "Open System Preferences.";
        QTest::newRow("folder that is not made") << "\u0192" << false << QString::fromUtf8("the \"Quorvelƒ\" folder");
        // Menus and items that this program's menu bar does not have.
        QTest::newRow("application menu") << "\\bQuorvel menu\\b" << true
                                          << "Preferences in the Quorvel menu when the Pupils folder";
        QTest::newRow("Choose Network") << "\\bChoose Network\\b" << true
                                        << "select Choose Network from the File menu.";
        QTest::newRow("Drills folder") << "\"Drills\"|\\bDrills folder\\b" << false
                                       << "move the \"Drills\" and \"Pupils\" folders";
    }
    void noWordOfAnotherDesktop()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, anyCase);
        QFETCH(QString, sample);
        const QRegularExpression re(pattern, anyCase ? QRegularExpression::CaseInsensitiveOption
                                                     : QRegularExpression::NoPatternOption);
        // An invalid expression matches nothing, so without this check a mistyped pattern would
        // look like a text free of the word.
        QVERIFY(re.isValid());
        // The pattern must catch its own sample first; only then does an empty list of hits mean
        // anything.
        QVERIFY2(re.match(sample).hasMatch(), qPrintable(sample));
        // All hits are collected before failing, each with its file and the first 160 characters,
        // so one run shows every place to change.
        QStringList hits;
        for (const Text &t : m_texts)
            if (re.match(t.text).hasMatch())
                hits << QDir(TestEnv::sourceDir()).relativeFilePath(t.file) + ": " + t.text.left(160);
        QVERIFY2(hits.isEmpty(), qPrintable(hits.join("\n")));
    }

    // A text that sends the user to a menu names a menu of the menu bar, and an item it names
    // ("select … from the File menu") is an item of that menu as it reads.
    void namedMenusExist()
    {
        // The menus are taken from the source text of the menu bar, not from a running one, so the
        // two expressions below depend on how buildMenu calls and item entries are written there.
        const QString bar = readAll(TestEnv::sourceDir() + QStringLiteral("/src/shell/menubar1.cpp"));
        QHash<QString, QStringList> menus; // title -> item captions
        // Captures the title and the body of one buildMenu call. The lazy .*? stops at the first
        // "});", which keeps a menu from swallowing the next, and the dot has to match line breaks
        // because a body may span lines.
        const QRegularExpression block(QStringLiteral("buildMenu\\(\"\\w+\", \"([^\"]+)\",(.*?)\\}\\);"),
                                       QRegularExpression::DotMatchesEverythingOption);
        // An item name may end in an ellipsis character, which \w does not match; the caption is
        // the string after it.
        const QRegularExpression item(QStringLiteral("\\{\"\\w+(?:\u2026)?\", \"([^\"]+)\""));
        for (auto m = block.globalMatch(bar); m.hasNext();) {
            const QRegularExpressionMatch b = m.next();
            QStringList captions;
            for (auto i = item.globalMatch(b.captured(2)); i.hasNext();)
                captions << i.next().captured(1);
            // The mnemonic mark is dropped, so "&Edit" is stored as "Edit", the way a sentence
            // names it.
            menus.insert(b.captured(1).remove(u'&'), captions);
        }
        // Known items show that both expressions still fit the source; if they did not, the map
        // would be empty or lack captions.
        QVERIFY2(menus.value("File").contains(QString::fromUtf8("Create Network…")),
                 qPrintable(QStringList(menus.keys()).join(", ")));
        QVERIFY(menus.value("Edit").contains(QString::fromUtf8("Preferences…")));

        const QRegularExpression menuRef(QStringLiteral("\\b(?:in|from|under) the (\\w+) menu\\b"));
        // For "select Create Network… from the File menu" this captures "Create Network…" and
        // "File". A comma or full stop cannot be part of the item, which holds the match within
        // one clause; the ellipsis is a different character and passes.
        const QRegularExpression itemRef(QStringLiteral("\\bselect ([^,.]+?) from the (\\w+) menu\\b"));
        QStringList hits;
        int seen = 0, items = 0;
        for (const Text &t : m_texts) {
            for (auto m = menuRef.globalMatch(t.text); m.hasNext();) {
                const QString menu = m.next().captured(1);
                ++seen;
                if (!menus.contains(menu))
                    hits << QDir(TestEnv::sourceDir()).relativeFilePath(t.file) + ": no menu " + menu;
            }
            for (auto m = itemRef.globalMatch(t.text); m.hasNext();) {
                const QRegularExpressionMatch r = m.next();
                ++items;
                // An unknown menu gives an empty list, so its items are reported as well.
                if (!menus.value(r.captured(2)).contains(r.captured(1)))
                    hits << QDir(TestEnv::sourceDir()).relativeFilePath(t.file) + ": no item " + r.captured(1) +
                                " in " + r.captured(2);
            }
        }
        // The texts must hold at least three menu references and two item references; otherwise an
        // empty list of hits could only mean that the expressions no longer match.
        QVERIFY2(seen >= 3 && items >= 2, qPrintable(QString::number(seen) + " " + QString::number(items)));
        QVERIFY2(hits.isEmpty(), qPrintable(hits.join("\n")));
    }
};

QV_TEST_MAIN(TestLinuxWords)
#include "tst_linuxwords.moc"
