/*
 * Tests ProblemsModel, the table of links a crawl found problems with, under a German window. The
 * reasons and verdicts show translated while the stored rows keep the core's English text, and
 * setFilter matches a text against either wording.
 */
#include "gui/site/ProblemsModel.h"

#include "core/crawl/CrawlTypes.h"
#include "gui/common/Translations.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace quorvel::test {

namespace {

// Builds a crawled row on one page with a verdict and a verdict reason or a check error; the
// test's three rows use one kind or the other.
CrawlRow problem(const QString &link, Verdict verdict, const QString &verdictError, const QString &checkError)
{
    CrawlRow crawled;
    crawled.page = u"http://h.test/"_s;
    crawled.row.link = link;
    crawled.row.verdict = verdict;
    crawled.row.verdictError = verdictError;
    crawled.row.checkError = checkError;
    return crawled;
}

QStringList column(const ProblemsModel &model, int column)
{
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row) {
        cells << model.index(row, column).data().toString();
    }
    return cells;
}

} // namespace

// A German window shows the reasons in German and finds a problem by the words it shows as well as
// by the core's; the rows keep the core's words.
TEST(ProblemsModel, ReasonsInTheWindowsLanguage)
{
    const Translations translations{QLocale(u"de_DE"_s)};
    ASSERT_TRUE(translations.programTranslated());
    ProblemsModel model;
    model.setRows({
        problem(u"http://h.test/loop"_s, Verdict::Broken, u"Redirect loop"_s, QString()),
        problem(u"http://nowhere.test/"_s, Verdict::Unreachable, QString(), u"Could not resolve host"_s),
        problem(u"http://h.test/slow"_s, Verdict::Timeout, QString(), u"No data received for 5000 ms"_s),
    });
    // The first row's reason comes from verdictError and the other two from checkError; both kinds
    // are translated.
    EXPECT_EQ(column(model, ProblemsModel::ErrorColumn),
              (QStringList{u"Umleitungsschleife"_s, u"Hostname konnte nicht aufgelöst werden"_s,
                           u"5000 ms lang keine Daten empfangen"_s}));
    EXPECT_EQ(column(model, ProblemsModel::VerdictColumn),
              (QStringList{u"defekt"_s, u"nicht erreichbar"_s, u"Zeitüberschreitung"_s}));
    EXPECT_EQ(model.allRows()[0].row.verdictError, u"Redirect loop"_s);

    struct Case
    {
        const char *name;
        QString text;
        QStringList links;
    };

    // Zeitlimit appears in neither the shown text (Zeitüberschreitung) nor the English one, so no
    // row matches; 5000 is the same in both languages.
    const std::vector<Case> cases = {
        {"the shown words", u"schleife"_s, {u"http://h.test/loop"_s}},
        {"the core's words", u"resolve"_s, {u"http://nowhere.test/"_s}},
        {"a number in the reason", u"5000"_s, {u"http://h.test/slow"_s}},
        {"neither", u"Zeitlimit"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first argument is left empty, so only the text restricts the rows.
        model.setFilter(std::nullopt, c.text);
        EXPECT_EQ(column(model, ProblemsModel::LinkColumn), c.links);
    }
}

} // namespace quorvel::test
