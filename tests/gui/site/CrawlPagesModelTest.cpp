/*
 * Tests CrawlPagesModel, the table of pages a site crawl visited, against ResultsModel and the
 * program's translations. The first test gives both models the same verdicts on the same URLs and
 * sorts each by its Verdict column in both directions under a German window. It then compares the
 * words shown, row by row. The second test checks that a page's error appears as the URL cell's
 * tooltip and is translated when read.
 */
#include "gui/site/CrawlPagesModel.h"

#include "core/crawl/CrawlTypes.h"
#include "core/results/RowOrder.h"
#include "gui/common/Translations.h"
#include "gui/results/ResultsModel.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace quorvel::test {

// The pages table orders its Verdict column as the main window's list orders its own, in a German
// window too: the same verdicts come out in the same order in both tables.
TEST(CrawlPagesModel, VerdictSortAgreesWithTheMainWindowsList)
{
    const Translations translations{QLocale(u"de_DE"_s)};
    // Without the German catalogue both tables would show English, and the check for defekt would
    // fail for the wrong reason.
    ASSERT_TRUE(translations.programTranslated());
    // Ten verdicts in scrambled order, None among them, so the sort has to place each one.
    const std::vector<Verdict> verdicts = {
        Verdict::Broken,  Verdict::Ok,      Verdict::Timeout,     Verdict::None,        Verdict::Redirected,
        Verdict::Skipped, Verdict::Blocked, Verdict::Unreachable, Verdict::RateLimited, Verdict::FragmentMissing,
    };
    QList<CrawlPage> pages;
    LinkRows rows;
    for (size_t i = 0; i < verdicts.size(); ++i) {
        const QString url = u"http://h.test/%1"_s.arg(i);
        CrawlPage page;
        page.url = url;
        page.verdict = verdicts[i];
        pages.append(page);
        LinkRow row;
        row.link = url;
        row.verdict = verdicts[i];
        rows.append(row);
    }
    CrawlPagesModel pagesModel;
    pagesModel.setPages(pages);
    ResultsModel list;
    list.appendRows(rows);

    const auto shown = [](const QAbstractItemModel &model, int column) {
        QStringList words;
        for (int row = 0; row < model.rowCount(); ++row) {
            words << model.index(row, column).data().toString();
        }
        return words;
    };
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        pagesModel.sort(CrawlPagesModel::VerdictColumn, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        // The list is sorted by setting its state directly, with sortedMode on, rather than by
        // header clicks.
        list.setSortState(SortState{LinkRow::kVerdictColumn, descending, true});
        const QStringList inList = shown(list, LinkRow::kVerdictColumn);
        EXPECT_EQ(shown(pagesModel, CrawlPagesModel::VerdictColumn), inList);
        EXPECT_TRUE(inList.contains(u"defekt"_s)) << "the tables show the German words";
    }
}

// A page's reason shows as its tooltip in the window's language.
TEST(CrawlPagesModel, ReasonTooltipInTheWindowsLanguage)
{
    CrawlPage page;
    page.url = u"http://h.test/private/"_s;
    page.verdict = Verdict::Skipped;
    page.error = u"Disallowed by robots.txt"_s;
    CrawlPagesModel model;
    model.setPages({page});
    EXPECT_EQ(model.index(0, CrawlPagesModel::UrlColumn).data(Qt::ToolTipRole).toString(), page.error);
    const Translations translations{QLocale(u"de_DE"_s)};
    ASSERT_TRUE(translations.programTranslated());
    // The same model, unchanged, answers in German once the Translations object exists, so the
    // tooltip is translated when read, not when stored.
    EXPECT_EQ(model.index(0, CrawlPagesModel::UrlColumn).data(Qt::ToolTipRole).toString(),
              u"Durch robots.txt untersagt"_s);
}

} // namespace quorvel::test
