/*
 * Checks the window's display functions for texts made by the core: verdict names, check
 * summaries, web tool captions, link types and reasons. With no translation loaded each returns
 * the core's text unchanged, which the first test compares with the core's own functions. With the
 * German translation loaded, the other two tests expect German, with the numbers, file names and
 * system or library words inside a reason kept as they are, and any text the core does not make
 * left untouched. The linkTypes() and reasons() tables pair each core text with its German form,
 * and both the untranslated test and the German test read them.
 */
#include "gui/common/CoreTexts.h"

#include "core/analyze/RunAnalysis.h"
#include "core/common/Http.h"
#include "core/results/CheckResult.h"
#include "core/results/VerdictRules.h"
#include "core/results/WebTools.h"
#include "gui/common/Translations.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace quorvel::test {

namespace {

// The verdicts the first test walks, None among them.
constexpr Verdict kEveryVerdict[] = {
    Verdict::None,        Verdict::Ok,      Verdict::Redirected,  Verdict::Broken,          Verdict::Blocked,
    Verdict::RateLimited, Verdict::Timeout, Verdict::Unreachable, Verdict::FragmentMissing, Verdict::Skipped};

// What the core says, and what a German window shows for it.
struct CoreText
{
    // Labels the case in SCOPED_TRACE; core is the text passed in and german the text expected
    // when German is loaded.
    const char *name;
    QString core;
    QString german;
};

// The link types and a sample of the reasons: fixed ones, ones with a number, an address or a file
// name in them, and ones that end in the words of the system or of another library, which stay.
std::vector<CoreText> linkTypes()
{
    // Lowercase "internal" is not the core's word, so it is expected unchanged even in German.
    return {
        {"internal", u"Internal"_s, u"Intern"_s},
        {"external", u"External"_s, u"Extern"_s},
        {"another word stays", u"internal"_s, u"internal"_s},
    };
}

// Several core texts are taken from the core's own functions and constants (totalTimeoutMessage,
// redirectStepOf(...).error, kCancelledMessage, kAnalysisStoppedMessage), so the table follows
// their exact wording.
std::vector<CoreText> reasons()
{
    // The last entries pin down the matching: a known text with more after it, the same text in
    // other case, and a pattern with nothing in its number's place all stay unchanged; the
    // fragment name "part: 2" is kept whole inside German quotation marks.
    return {
        {"host unknown", u"Could not resolve host"_s, u"Hostname konnte nicht aufgelöst werden"_s},
        {"refused", u"Connection refused"_s, u"Verbindung abgelehnt"_s},
        {"could not connect, with the system's words", u"Could not connect: Network is unreachable"_s,
         u"Verbindung nicht möglich: Network is unreachable"_s},
        {"TLS, with the library's words", u"TLS handshake failed: SSL routines::wrong version number"_s,
         u"TLS-Handshake fehlgeschlagen: SSL routines::wrong version number"_s},
        {"closed early", u"Connection closed before an answer"_s, u"Verbindung vor einer Antwort geschlossen"_s},
        {"no data", u"No data received for 5000 ms"_s, u"5000 ms lang keine Daten empfangen"_s},
        {"answer too slow", totalTimeoutMessage(30000), u"Die Antwort dauerte länger als 30000 ms"_s},
        {"connect time-out", u"Connection timed out after 250 ms"_s,
         u"Zeitüberschreitung beim Verbindungsaufbau nach 250 ms"_s},
        {"redirect loop", u"Redirect loop"_s, u"Umleitungsschleife"_s},
        {"too many redirects", u"Too many redirects"_s, u"Zu viele Umleitungen"_s},
        {"unsupported scheme", redirectStepOf(u"http://h.test/"_s, "ftp://h.test/f").error,
         u"Umleitung auf ein nicht unterstütztes Schema"_s},
        {"invalid address", redirectStepOf(u"http://h.test/"_s, " ").error, u"Umleitung auf eine ungültige Adresse"_s},
        {"robots.txt", u"Disallowed by robots.txt"_s, u"Durch robots.txt untersagt"_s},
        {"robots.txt unread, with the status line",
         u"robots.txt could not be read: HTTP/1.1 500 Internal Server Error"_s,
         u"robots.txt konnte nicht gelesen werden: HTTP/1.1 500 Internal Server Error"_s},
        {"a missing fragment names it", u"No element with id or name \"part: 2\" in the page"_s,
         u"Kein Element mit der ID oder dem Namen „part: 2“ auf der Seite"_s},
        {"cancelled", QString(kCancelledMessage), u"Vorgang abgebrochen"_s},
        {"analysis stopped", QString::fromUtf16(kAnalysisStoppedMessage), u"Die Analyse wurde angehalten."_s},
        {"interim answer only, with a tail", u"No final answer (only an interim 1xx response): Recv failure"_s,
         u"Keine endgültige Antwort (nur eine vorläufige 1xx-Antwort): Recv failure"_s},
        {"a file and the system's words", u"Cannot open file \"/tmp/a b.html\". Permission denied"_s,
         u"Die Datei „/tmp/a b.html“ kann nicht geöffnet werden. Permission denied"_s},
        {"not a regular file", u"Cannot open file \"/dev/zero\". Not a regular file"_s,
         u"Die Datei „/dev/zero“ kann nicht geöffnet werden. Sie ist keine reguläre Datei"_s},
        {"a file it cannot write", u"Cannot create file \"/tmp/out/links.csv\". No such file or directory"_s,
         u"Die Datei „/tmp/out/links.csv“ kann nicht angelegt werden. No such file or directory"_s},
        {"two numbers", u"\"/tmp/big.html\" is larger than 64 MiB"_s, u"„/tmp/big.html“ ist größer als 64 MiB"_s},
        {"a page analysed in part",
         u"The page nests its elements more than 400 levels deep; only its first 12345 characters were analysed."_s,
         u"Die Seite verschachtelt ihre Elemente mehr als 400 Ebenen tief; nur ihre ersten 12345 Zeichen wurden "
         u"analysiert."_s},
        {"unknown text stays", u"Failed sending data to the peer"_s, u"Failed sending data to the peer"_s},
        {"a known text with more after it stays", u"Redirect loop at /a"_s, u"Redirect loop at /a"_s},
        {"a known text in other case stays", u"connection refused"_s, u"connection refused"_s},
        {"a known pattern with nothing in its place stays", u"No data received for ms"_s, u"No data received for ms"_s},
        {"empty", QString(), QString()},
    };
}

} // namespace

// Without a translation the window shows exactly the core's words, so its copies of them cannot
// drift from what the command line prints.
TEST(CoreTexts, UntranslatedTheyAreTheCoresTexts)
{
    // Untranslated, each verdict shows as its verdictName.
    for (const Verdict verdict : kEveryVerdict) {
        SCOPED_TRACE(verdictName(verdict).toStdString());
        EXPECT_EQ(shownVerdict(verdict), verdictName(verdict));
    }

    // Each table gives a number of rows per verdict; the third includes five None rows, and the
    // shown summary must still match the core's, whatever the core does with them.
    const std::vector<std::pair<const char *, std::map<Verdict, qint64>>> counts = {
        {"nothing checked", {}},
        {"one of each",
         {{Verdict::Ok, 1},
          {Verdict::Redirected, 1},
          {Verdict::Broken, 1},
          {Verdict::Blocked, 1},
          {Verdict::RateLimited, 1},
          {Verdict::Timeout, 1},
          {Verdict::Unreachable, 1},
          {Verdict::FragmentMissing, 1},
          {Verdict::Skipped, 1}}},
        {"a few kinds, unchecked rows not counted", {{Verdict::Ok, 12}, {Verdict::Skipped, 3}, {Verdict::None, 5}}},
    };
    for (const auto &[name, table] : counts) {
        SCOPED_TRACE(name);
        LinkRows rows;
        // n default rows carrying only the verdict.
        for (const auto &[verdict, n] : table) {
            for (qint64 i = 0; i < n; ++i) {
                LinkRow row;
                row.verdict = verdict;
                rows.append(row);
            }
        }
        // Both summary forms must match the core's line.
        for (const SummaryParts parts : {SummaryParts::Every, SummaryParts::Present}) {
            EXPECT_EQ(shownCheckSummary(rows, parts), checkSummary(rows, parts));
        }
    }

    // Each caption the web tool menu uses passes through unchanged.
    for (const WebTool tool : webToolsInMenuOrder()) {
        EXPECT_EQ(shownWebToolCaption(webToolCaption(tool)), webToolCaption(tool));
    }
    for (const CoreText &c : linkTypes()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownLinkType(c.core), c.core);
    }
    for (const CoreText &c : reasons()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownReason(c.core), c.core);
    }
}

// A German window shows the core's link types and reasons in German; what stands in a reason's
// place (numbers, addresses, the system's words) is kept, and a text the core does not make is
// shown as it is.
TEST(CoreTexts, GermanLinkTypesAndReasons)
{
    // The German expectations need the translation loaded; the assert stops the test when it is
    // missing.
    const Translations translations{QLocale(u"de_DE"_s)};
    ASSERT_TRUE(translations.programTranslated());
    for (const CoreText &c : linkTypes()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownLinkType(c.core), c.german);
    }
    for (const CoreText &c : reasons()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownReason(c.core), c.german);
    }
}

// In German the window shows German words; the names of services stay.
TEST(CoreTexts, GermanWordsAtDisplay)
{
    const Translations translations{QLocale(u"de_DE"_s)};
    ASSERT_TRUE(translations.programTranslated());

    EXPECT_EQ(shownVerdict(Verdict::Broken), u"defekt"_s);
    // An unchecked row shows an empty verdict in German.
    EXPECT_EQ(shownVerdict(Verdict::None), QString());
    // Three rows, two Ok and one Timeout: the Present summary in German reads "Links geprüft: 3 (2
    // OK, 1 Zeitüberschreitung)", listing only the two kinds that occur.
    LinkRows rows(3);
    rows[0].verdict = Verdict::Ok;
    rows[1].verdict = Verdict::Ok;
    rows[2].verdict = Verdict::Timeout;
    EXPECT_EQ(shownCheckSummary(rows, SummaryParts::Present), u"Links geprüft: 3 (2 OK, 1 Zeitüberschreitung)"_s);
    // The core's own line, which the command line prints, stays English.
    EXPECT_EQ(checkSummary(rows, SummaryParts::Present), u"Checked 3 links: 2 ok, 1 timeout"_s);

    // Pairs of the core's caption and its German form; the service names Google and Wayback
    // Machine stay as they are.
    const std::vector<std::pair<QString, QString>> captions = {
        {checkIndexCaption(), u"Index prüfen"_s},
        {allIndexCaption(), u"Alle"_s},
        {webToolCaption(WebTool::W3cValidator), u"HTML mit dem W3C-Validator prüfen"_s},
        {webToolCaption(WebTool::DomainIpList), u"Domains auf derselben IP"_s},
        {webToolCaption(WebTool::Google), u"Google"_s},
        {webToolCaption(WebTool::WaybackMachine), u"Wayback Machine"_s},
    };
    // Each caption is matched by the core's English text, which shownWebToolCaption maps to the
    // German one.
    for (const auto &[english, german] : captions) {
        SCOPED_TRACE(english.toStdString());
        EXPECT_EQ(shownWebToolCaption(english), german);
    }
}

} // namespace quorvel::test
