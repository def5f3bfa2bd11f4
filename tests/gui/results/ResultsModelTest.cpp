/*
 * Tests ResultsModel, the table model behind the main window's link list, only through its public
 * calls. appendRows feeds batches; headerClicked and setSortState choose the order; setCheckResult
 * and resetCheckCells fill and empty the check columns; clear and runStarted reset the model. Most
 * tests wrap the model in CheckedModel, so Qt's model tester checks every signal while rows move.
 * Expected orders come from sortRows run over a copy, so the model must agree with a stable sort
 * of the rows in arrival order. The 200,000-row test prints its costs instead of asserting times.
 */
#include "gui/results/ResultsModel.h"

#include "core/crawl/CrawlTypes.h"
#include "core/results/LinkChecker.h"
#include "gui/common/Icons.h"
#include "gui/common/Translations.h"
#include "support/Fixtures.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPalette>
#include <QSignalSpy>
#include <QStringList>
#include <QTableView>

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

using namespace Qt::StringLiterals;

namespace quorvel::test {

namespace {

LinkRow row(const QString &link, const QString &anchor = QString(), const QString &time = QString())
{
    // Follow and type are fixed and the icon is kIconCollected. The HTTP Response cell stays empty
    // as a check pass would find it. Only the link, the anchor text and the response time vary
    // from test to test.
    return LinkRow{link, u"dofollow"_s, u"Internal"_s, anchor, QString(), time, kIconCollected};
}

// Reduces rows to their links, so an order compares as one list and a failure prints readable
// text.
QStringList linksOf(const LinkRows &rows)
{
    QStringList links;
    for (const LinkRow &r : rows) {
        links.append(r.link);
    }
    return links;
}

// Checks every signal of the model against its contents while a test runs.
class CheckedModel
{
public:
    // Members are built in declaration order, so model exists before the tester takes its address,
    // and the tester is destroyed first. In Fatal mode the first inconsistent signal or index
    // aborts the run.
    CheckedModel()
        : m_tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal)
    {}

    ResultsModel model;

private:
    QAbstractItemModelTester m_tester;
};

// A large table like a real run's: distinct links and anchor texts, repeated follow and type.
LinkRows bigRows(int count)
{
    LinkRows rows;
    rows.reserve(count);
    quint32 state = 2024;
    for (int i = 0; i < count; ++i) {
        // One linear congruential step per row from a fixed seed, so every run builds the same
        // table. Bit 0 picks follow and bit 1 picks type. state % 97 gives one of 97 sections and
        // state >> 8 the page number, so the links arrive unsorted.
        state = state * 1664525u + 1013904223u;
        rows.append(LinkRow{u"https://www.example.com/section-%1/page-%2.html"_s.arg(state % 97).arg(state >> 8),
                            (state & 1) ? u"dofollow"_s : u"NOFOLLOW"_s, (state & 2) ? u"Internal"_s : u"External"_s,
                            u"Anchor text number %1"_s.arg(i), QString(), QString(), kIconCollected});
    }
    return rows;
}

// The second field of /proc/self/statm is the resident set in pages, and the product assumes
// 4096-byte pages. The function returns 0 when the file can't be opened or has too few fields; the
// memory figure then shows no real measurement, but the test doesn't fail.
qint64 residentBytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

} // namespace

TEST(ResultsModel, ColumnsCaptionsAndCells)
{
    CheckedModel checked;
    ResultsModel &model = checked.model;
    EXPECT_EQ(model.columnCount(), 7);
    QStringList captions;
    for (int column = 0; column < model.columnCount(); ++column) {
        captions.append(model.headerData(column, Qt::Horizontal).toString());
    }
    EXPECT_EQ(captions, (QStringList{u"Link"_s, u"Follow"_s, u"Type"_s, u"Anchor Text"_s, u"HTTP Response"_s,
                                     u"Response Time (ms)"_s, u"Verdict"_s}));
    // columnWidth is called on the class, so each column's width is fixed whatever the rows hold;
    // Link and Anchor Text get 0.
    EXPECT_EQ(
        (std::vector<int>{ResultsModel::columnWidth(0), ResultsModel::columnWidth(1), ResultsModel::columnWidth(2),
                          ResultsModel::columnWidth(3), ResultsModel::columnWidth(4), ResultsModel::columnWidth(5),
                          ResultsModel::columnWidth(6)}),
        (std::vector<int>{0, 100, 100, 0, 120, 120, 110}));

    const LinkRow full{u"http://a.com/"_s,   u"NOFOLLOW"_s, u"External"_s, u"text"_s,
                       u"HTTP/1.1 200 OK"_s, u"35"_s,       kIconOk};
    model.appendRows({full});
    QStringList cells;
    // Only the six text columns are read here; the Verdict column is covered by VerdictColumn.
    for (int column = 0; column < 6; ++column) {
        cells.append(model.data(model.index(0, column)).toString());
    }
    EXPECT_EQ(cells, (QStringList{u"http://a.com/"_s, u"NOFOLLOW"_s, u"External"_s, u"text"_s, u"HTTP/1.1 200 OK"_s,
                                  u"35"_s}));
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::DecorationRole).isValid()) << "icons only beside the link";
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
}

TEST(ResultsModel, RowIconsComeFromTheResources)
{
    struct Case
    {
        const char *name;
        int index;
        QString picture;
    };

    // Each known index maps to a resource picture name. kIconNone and an index past the known ones
    // (7) both map to an empty name and give a transparent image.
    const std::vector<Case> cases = {
        {"collected", kIconCollected, u"html"_s},
        {"status 200", kIconOk, u"check-icon"_s},
        {"redirect", kIconRedirect, u"redirection"_s},
        {"broken", kIconBroken, u"exclamation"_s},
        {"none", kIconNone, QString()},
        {"unknown index", 7, QString()},
    };
    ResultsModel model;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One model is reused; clear empties it, so row 0 is always the row just appended.
        model.clear();
        LinkRow r = row(u"http://a.com/"_s);
        r.icon = c.index;
        model.appendRows({r});
        const QVariant decoration = model.data(model.index(0, 0), Qt::DecorationRole);
        EXPECT_EQ(rowIconName(c.index), c.picture);
        // A row without a picture gets a blank one of the same size, so its link starts where the
        // links of the other rows start.
        const QIcon icon = qvariant_cast<QIcon>(decoration);
        ASSERT_FALSE(icon.isNull());
        // Each picture exists at 16 and 32 pixels. Converting both sides to one premultiplied
        // format makes the comparison about pixels, not about the format each image was loaded in.
        for (int size : {16, 32}) {
            const QImage shown = icon.pixmap(size, size).toImage();
            EXPECT_EQ(shown.size(), QSize(size, size));
            if (c.picture.isEmpty()) {
                QImage blank(size, size, QImage::Format_ARGB32_Premultiplied);
                blank.fill(Qt::transparent);
                EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied), blank);
                continue;
            }
            EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                      QImage(u":/icons/%1/%2.png"_s.arg(size).arg(c.picture))
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
    }
    // Icons used elsewhere by name come in exactly these two sizes. An unknown name gives a null
    // icon, unlike a row, which gets a blank one.
    for (const QString &name : {u"link_break"_s, u"search"_s, u"document-save"_s, u"feedback"_s, u"about"_s}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(namedIcon(name).availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    }
    EXPECT_TRUE(namedIcon(u"no-such-picture"_s).isNull());
}

TEST(ResultsModel, AppendsBatchesAtTheEndUntilSorted)
{
    CheckedModel checked;
    ResultsModel &model = checked.model;
    // rowsInserted carries parent, first and last row, so [i][1] and [i][2] are the range of the
    // i-th insertion.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.appendRows({row(u"http://c.com/"_s), row(u"http://a.com/"_s)});
    // An empty batch emits nothing, so three calls give only two signals. b lands after c and a
    // because nothing sorts until a header is clicked.
    model.appendRows({});
    model.appendRows({row(u"http://b.com/"_s)});
    EXPECT_EQ(linksOf(model.rows()), (QStringList{u"http://c.com/"_s, u"http://a.com/"_s, u"http://b.com/"_s}));
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 1);
    EXPECT_EQ(inserted[1][1].toInt(), 2);
    EXPECT_EQ(inserted[1][2].toInt(), 2);

    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    // clear also forgets the sort order and returns sortState to its default.
    EXPECT_EQ(model.sortState(), SortState());
}

TEST(ResultsModel, HeaderClicksSortTheTable)
{
    // The anchors of a and c differ only in case. The response times, ordered as text, would give
    // 1000, 200, 95; ordered as numbers they give 95, 200, 1000.
    const LinkRows rows = {row(u"http://b.com/"_s, u"zeta"_s, u"95"_s), row(u"http://a.com/"_s, u"Alpha"_s, u"1000"_s),
                           row(u"http://c.com/"_s, u"alpha"_s, u"200"_s)};

    struct Case
    {
        const char *name;
        std::vector<int> clicks;
        QStringList links;
    };

    // On a fresh model the first click on Link gives descending order, while Link clicked after
    // another column gives ascending. A repeated click on the same column reverses the order. The
    // equal anchors keep arrival order (a before c) in both directions, which shows the sort is
    // stable.
    const std::vector<Case> cases = {
        {"Link first: descending", {0}, {u"http://c.com/"_s, u"http://b.com/"_s, u"http://a.com/"_s}},
        {"Anchor Text: Alpha and alpha equal", {3}, {u"http://a.com/"_s, u"http://c.com/"_s, u"http://b.com/"_s}},
        {"Anchor Text twice", {3, 3}, {u"http://b.com/"_s, u"http://a.com/"_s, u"http://c.com/"_s}},
        {"Anchor Text twice, then Link", {3, 3, 0}, {u"http://a.com/"_s, u"http://b.com/"_s, u"http://c.com/"_s}},
        {"times by number", {5}, {u"http://b.com/"_s, u"http://c.com/"_s, u"http://a.com/"_s}},
        {"times by number, descending", {5, 5}, {u"http://a.com/"_s, u"http://c.com/"_s, u"http://b.com/"_s}},
        {"out of range: no change", {7}, {u"http://b.com/"_s, u"http://a.com/"_s, u"http://c.com/"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CheckedModel checked;
        ResultsModel &model = checked.model;
        model.appendRows(rows);
        // The spy is created after appendRows, so only the clicks' layout changes are counted.
        QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
        for (int column : c.clicks) {
            model.headerClicked(column);
        }
        EXPECT_EQ(linksOf(model.rows()), c.links);
        EXPECT_EQ(model.data(model.index(0, 0)).toString(), c.links.first());
        // Each click in range emits one layoutChanged. Column 7 is past the last column, so that
        // click is ignored and the rows stay as appended.
        EXPECT_EQ(layout.size(), c.clicks.front() == 7 ? 0 : qsizetype(c.clicks.size()));
    }
}

TEST(ResultsModel, SortedModePlacesAppendedRows)
{
    // Batches of one row go in row by row, larger ones are merged: both must agree with a stable
    // sort of everything in arrival order.
    const LinkRows arrivals = {row(u"m"_s), row(u"B"_s), row(u"z"_s),
                               row(u"b"_s), row(u"a"_s), row(u"M"_s),
                               row(u"c"_s), row(u"y"_s), row(u"b"_s, u"second b"_s),
                               row(u"A"_s), row(u"n"_s)};

    struct Case
    {
        const char *name;
        std::vector<int> clicks;
        qsizetype batch;
    };

    // {1, 0} clicks Follow first, so the following click on Link is ascending; {0} alone gives
    // descending. Batch 1 takes the row-by-row path. Batches of 3 and 5 end with short batches of
    // 2 and 1, and 11 is every row at once.
    const std::vector<Case> cases = {
        {"ascending, one row at a time", {1, 0}, 1}, {"ascending, small batches", {1, 0}, 3},
        {"ascending, large batches", {1, 0}, 5},     {"descending, one row at a time", {0}, 1},
        {"descending, one large batch", {0}, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CheckedModel checked;
        ResultsModel &model = checked.model;
        for (int column : c.clicks) {
            model.headerClicked(column);
        }
        ASSERT_TRUE(model.sortState().sortedMode);
        // mid clamps the last batch to the rows that are left.
        for (qsizetype at = 0; at < arrivals.size(); at += c.batch) {
            model.appendRows(arrivals.mid(at, c.batch));
        }
        LinkRows expected = arrivals;
        // The expected order is the same rows stably sorted by column 0 in the direction the model
        // reports, starting from arrival order.
        sortRows(expected, 0, model.sortState().Descending1);
        EXPECT_EQ(model.rows(), expected);
    }
}

TEST(ResultsModel, SelectionFollowsItsRow)
{
    CheckedModel checked;
    ResultsModel &model = checked.model;
    QItemSelectionModel selection(&model);
    model.appendRows({row(u"http://b.com/"_s), row(u"http://a.com/"_s), row(u"http://c.com/"_s)});
    // Before any sort, row 0 is b.
    selection.select(model.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    // Returns the single selected link, or a count in angle brackets, so a lost or doubled
    // selection shows in the failure text.
    auto selectedLink = [&]() {
        const QModelIndexList rows = selection.selectedRows();
        return rows.size() == 1 ? model.data(rows.first()).toString() : u"<%1 selected>"_s.arg(rows.size());
    };
    model.headerClicked(0); // descending: c, b, a
    EXPECT_EQ(selectedLink(), u"http://b.com/"_s);
    EXPECT_EQ(selection.selectedRows().first().row(), 1);
    model.appendRows({row(u"http://bb.com/"_s)}); // row by row
    EXPECT_EQ(selectedLink(), u"http://b.com/"_s);
    model.appendRows(bigRows(50)); // merged
    EXPECT_EQ(selectedLink(), u"http://b.com/"_s);
    // Checks that the selection's row number points at b in rows() as well, not only through
    // data().
    EXPECT_EQ(model.rows().at(selection.selectedRows().first().row()).link, u"http://b.com/"_s);
    // A sort by Anchor Text moves b again, and the selection still follows it.
    model.headerClicked(3);
    EXPECT_EQ(selectedLink(), u"http://b.com/"_s);
}

TEST(ResultsModel, CheckCells)
{
    CheckedModel checked;
    ResultsModel &model = checked.model;
    model.appendRows({row(u"http://a.com/"_s), row(u"http://b.com/"_s), row(u"http://c.com/"_s)});
    model.headerClicked(4);
    model.headerClicked(4); // sorted by HTTP Response, descending
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);

    // Rows are addressed by their current position. Filling the sort column doesn't move them,
    // because check results never re-sort.
    model.setCheckResult(0, u"HTTP/1.1 200 OK"_s, u"12"_s, kIconOk);
    model.setCheckResult(2, u"HTTP/1.1 404 Not Found"_s, u"7"_s, kIconBroken);
    model.setCheckResult(1, QString(), u"3"_s, kIconBroken, u"Could not connect to server"_s);
    // Rows 3 and -1 are out of range for three rows and are ignored without a signal, so only
    // three dataChanged arrive.
    model.setCheckResult(3, u"out of range"_s, u"1"_s, kIconOk);
    model.setCheckResult(-1, u"out of range"_s, u"1"_s, kIconOk);
    EXPECT_EQ(layout.size(), 0) << "check results never re-sort";
    ASSERT_EQ(changed.size(), 3);
    // The second signal comes from the second call, for row 2. The third, for row 1 with an error,
    // lists ToolTipRole among its roles because the tooltip changed.
    EXPECT_EQ(changed[1][0].value<QModelIndex>().row(), 2);
    EXPECT_TRUE(changed[2][2].value<QList<int>>().contains(Qt::ToolTipRole));
    EXPECT_EQ(model.rows()[0].response, u"HTTP/1.1 200 OK"_s);
    EXPECT_EQ(model.rows()[0].responseTime, u"12"_s);
    EXPECT_EQ(model.rows()[0].icon, kIconOk);
    EXPECT_EQ(model.data(model.index(2, 4)).toString(), u"HTTP/1.1 404 Not Found"_s);
    // A row that got no answer says why as the tooltip of its HTTP Response cell, and only there.
    EXPECT_EQ(model.rows()[1].response, QString());
    EXPECT_EQ(model.rows()[1].checkError, u"Could not connect to server"_s);
    EXPECT_EQ(model.data(model.index(1, 4), Qt::ToolTipRole).toString(), u"Could not connect to server"_s);
    for (int column : {0, 1, 2, 3, 5}) {
        SCOPED_TRACE(column);
        EXPECT_FALSE(model.data(model.index(1, column), Qt::ToolTipRole).isValid());
    }
    EXPECT_FALSE(model.data(model.index(0, 4), Qt::ToolTipRole).isValid()) << "an answered row has no tooltip";

    const LinkRows snapshot = model.rows(); // a check pass works on its own copy
    // Empties response, time, icon and error on every row in place. It keeps the order and emits a
    // single dataChanged, which makes four in all.
    model.resetCheckCells();
    for (int i = 0; i < model.rowCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(model.rows()[i].response, QString());
        EXPECT_EQ(model.rows()[i].responseTime, QString());
        EXPECT_EQ(model.rows()[i].icon, kIconNone);
        EXPECT_EQ(model.rows()[i].checkError, QString());
        EXPECT_FALSE(model.data(model.index(i, 4), Qt::ToolTipRole).isValid());
    }
    EXPECT_EQ(linksOf(model.rows()), linksOf(snapshot));
    EXPECT_EQ(snapshot[0].icon, kIconOk) << "the copy keeps its values";
    EXPECT_EQ(changed.size(), 4);
}

// The Verdict column: the word in its colour, the chain and the reason in its tooltip, sortable
// like any other column; a long status line shows whole in its own tooltip.
TEST(ResultsModel, VerdictColumn)
{
    CheckedModel checked;
    ResultsModel &model = checked.model;
    model.appendRows({row(u"http://a.com/"_s), row(u"http://b.com/"_s), row(u"http://c.com/"_s)});

    TURLStatus moved(u"http://a.com/"_s, 301, u"5"_s, u"HTTP/1.1 301 Moved Permanently"_s, QString());
    moved.verdict = Verdict::Redirected;
    moved.finalUrl = u"http://a.com/new"_s;
    moved.finalStatus = 200;
    moved.hops = 1;
    moved.chain = {{301, u"http://a.com/"_s}, {200, u"http://a.com/new"_s}};
    TURLStatus refused(u"http://b.com/"_s, -1, u"1"_s, QString(), u"Failed to connect"_s);
    refused.verdict = Verdict::Unreachable;
    refused.reason = u"Connection refused"_s;
    refused.chain = {{0, u"http://b.com/"_s}};
    model.setCheckResult(0, moved);
    model.setCheckResult(1, refused);

    const int verdict = LinkRow::kVerdictColumn;
    EXPECT_EQ(model.data(model.index(0, verdict)).toString(), u"redirected"_s);
    EXPECT_EQ(model.data(model.index(1, verdict)).toString(), u"unreachable"_s);
    EXPECT_EQ(model.data(model.index(2, verdict)).toString(), QString()) << "not checked";
    // The tooltip lists each chain entry as status and URL, one per line. A status of 0 shows as
    // no answer, and a reason follows on a last line.
    EXPECT_EQ(model.data(model.index(0, verdict), Qt::ToolTipRole).toString(),
              u"301 http://a.com/\n200 http://a.com/new"_s);
    EXPECT_EQ(model.data(model.index(1, verdict), Qt::ToolTipRole).toString(),
              u"no answer http://b.com/\nConnection refused"_s);
    EXPECT_FALSE(model.data(model.index(2, verdict), Qt::ToolTipRole).isValid());
    const QColor ok = model.data(model.index(0, verdict), Qt::ForegroundRole).value<QColor>();
    const QColor failed = model.data(model.index(1, verdict), Qt::ForegroundRole).value<QColor>();
    EXPECT_TRUE(ok.isValid());
    EXPECT_NE(ok, failed) << "a working link and a failing one differ in colour";
    EXPECT_EQ(model.data(model.index(0, 4), Qt::ToolTipRole).toString(), u"HTTP/1.1 301 Moved Permanently"_s)
        << "a long status line shows whole";
    {
        // A German window shows the type and the reason in German; the rows keep the core's words.
        const Translations translations{QLocale(u"de_DE"_s)};
        ASSERT_TRUE(translations.programTranslated());
        EXPECT_EQ(model.data(model.index(1, verdict), Qt::ToolTipRole).toString(),
                  u"keine Antwort http://b.com/\nVerbindung abgelehnt"_s);
        EXPECT_EQ(model.data(model.index(1, 2)).toString(), u"Intern"_s);
        EXPECT_EQ(model.rows()[1].type, u"Internal"_s);
        EXPECT_EQ(model.rows()[1].verdictError, u"Connection refused"_s);
    }

    // The click comes after the German block ends, so the sort sees English words: empty for the
    // unchecked c, then redirected, then unreachable.
    model.headerClicked(verdict);
    EXPECT_EQ(linksOf(model.rows()), (QStringList{u"http://c.com/"_s, u"http://a.com/"_s, u"http://b.com/"_s}))
        << "sorted by the verdict's word, the unchecked row first";

    // resetCheckCells clears the verdict and the chain too, not only the response cells.
    model.resetCheckCells();
    for (int i = 0; i < model.rowCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(model.rows()[i].verdict, Verdict::None);
        EXPECT_TRUE(model.rows()[i].chain.isEmpty());
        EXPECT_EQ(model.data(model.index(i, verdict)).toString(), QString());
    }
}

TEST(ResultsModel, RunStartReturnsToTheLinkColumn)
{
    CheckedModel checked;
    ResultsModel &model = checked.model;
    model.appendRows({row(u"http://a.com/"_s, u"2"_s), row(u"http://b.com/"_s, u"1"_s)});
    model.headerClicked(3);
    model.headerClicked(3); // Anchor Text descending
    EXPECT_EQ(linksOf(model.rows()), (QStringList{u"http://a.com/"_s, u"http://b.com/"_s}));
    model.clear();
    // runStarted puts the model in sorted mode on Link, descending, so each later batch lands in
    // place. m comes first, then a, z, q, k and x are merged around it.
    model.runStarted();
    EXPECT_EQ(model.sortState(), (SortState{0, true, true}));
    model.appendRows({row(u"http://m.com/"_s)});
    model.appendRows({row(u"http://a.com/"_s), row(u"http://z.com/"_s), row(u"http://q.com/"_s),
                      row(u"http://k.com/"_s), row(u"http://x.com/"_s)});
    EXPECT_EQ(linksOf(model.rows()), (QStringList{u"http://z.com/"_s, u"http://x.com/"_s, u"http://q.com/"_s,
                                                  u"http://m.com/"_s, u"http://k.com/"_s, u"http://a.com/"_s}));

    // Rows left in the table are put in link order too, so later rows merge correctly.
    model.headerClicked(3);
    // The table still holds the rows sorted by Anchor Text, and runStarted re-sorts them by link
    // instead of keeping that order.
    model.runStarted();
    LinkRows expected = model.rows();
    sortRows(expected, 0, model.sortState().Descending1);
    EXPECT_EQ(model.rows(), expected);
}

// Not a timed assertion: prints what 200,000 rows cost, for the report and for regressions seen
// by eye. The benchmark figures belong to an optimised build; this one may be a debug build.
TEST(ResultsModel, TwoHundredThousandRows)
{
    constexpr int kRows = 200000;
    // The resident-memory difference around building the rows, divided by kRows, is the printed
    // bytes per row. It is 0 where residentBytes can't read /proc.
    const qint64 before = residentBytes();
    LinkRows rows = bigRows(kRows);
    const qint64 rowBytes = residentBytes() - before;

    // Shown in a table view as in the window, with a selected row, so the view's share of each
    // layout change is in the figures too.
    ResultsModel model;
    QTableView view;
    view.setModel(&model);
    view.resize(800, 600);
    view.show();
    QElapsedTimer timer;
    timer.start();
    model.appendRows(rows);
    view.selectRow(kRows / 2);
    const qint64 appendMs = timer.restart();
    model.headerClicked(3);
    const qint64 sortAnchorMs = timer.restart();
    model.headerClicked(0);
    const qint64 sortLinkMs = timer.restart();
    ASSERT_EQ(model.rowCount(), kRows);
    // The last click was on Link, so each neighbouring pair must compare at most 0 under
    // ListBox1Compare with column 0 and false.
    for (int i = 1; i < kRows; ++i) {
        ASSERT_LE(ListBox1Compare(model.rows()[i - 1], model.rows()[i], 0, false), 0) << "row " << i;
    }

    // A second model, in sorted mode on Follow, receives the same rows in 400 batches of 500. The
    // first click on column 1 gives ascending order, as sortRows with false expects.
    ResultsModel sortedModel;
    view.setModel(&sortedModel);
    sortedModel.headerClicked(1);
    timer.restart();
    for (qsizetype at = 0; at < rows.size(); at += 500) {
        sortedModel.appendRows(rows.mid(at, 500));
    }
    const qint64 sortedAppendMs = timer.restart();
    ASSERT_EQ(sortedModel.rowCount(), kRows);
    LinkRows expected = rows;
    sortRows(expected, 1, false);
    // With EXPECT_TRUE a mismatch reports only the failed expression, not both 200,000-row lists.
    EXPECT_TRUE(sortedModel.rows() == expected);

    std::cout << "[ figures  ] " << kRows << " rows: " << rowBytes / kRows << " bytes of memory per row; append "
              << appendMs << " ms; sort by Anchor Text " << sortAnchorMs << " ms; sort by Link " << sortLinkMs
              << " ms; sorted-mode arrival in batches of 500 " << sortedAppendMs << " ms" << std::endl;
    // RecordProperty stores the Link sort time in the test's XML report as sort_ms.
    RecordProperty("sort_ms", static_cast<int>(sortLinkMs));
}

} // namespace quorvel::test

namespace quorvel::test {

// Every verdict's colour stands out from the list's background, light or dark.
TEST(ResultsModel, VerdictColoursReadOnLightAndDarkBackgrounds)
{
    // The application palette is global, so the original is saved here and restored at the end for
    // the tests that follow.
    const QPalette before = QGuiApplication::palette();
    for (const QColor base : {QColor(Qt::white), QColor(0x2a, 0x2a, 0x2a)}) {
        SCOPED_TRACE(base.name().toStdString());
        QPalette palette = before;
        palette.setColor(QPalette::Base, base);
        QGuiApplication::setPalette(palette);
        // Each verdict value from 0 to kVerdictCount - 1 must differ by at least 80 in lightness
        // from the base: once on white, once on a dark grey.
        for (int v = 0; v < kVerdictCount; ++v) {
            const QColor colour = ResultsModel::verdictColour(static_cast<Verdict>(v));
            EXPECT_GE(std::abs(colour.lightness() - base.lightness()), 80)
                << verdictName(static_cast<Verdict>(v)).toStdString();
        }
    }
    QGuiApplication::setPalette(before);
}

} // namespace quorvel::test
