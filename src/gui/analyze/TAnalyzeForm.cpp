/*
 * Builds a read-only window that shows one AnalysisResult on three tabs: fields with their counts,
 * a table of images, and the page source. The constructor builds each tab once from the result and
 * keeps no reference to it, so the window never changes after it is built. The helpers in the
 * anonymous namespace create the shared kinds of control, and showEvent centres the window the
 * first time it appears.
 */
#include "gui/analyze/TAnalyzeForm.h"

#include "core/analyze/RunAnalysis.h"
#include "gui/common/CoreTexts.h"
#include "gui/common/WidgetPlacement.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// The count sits top-right in column 2 of its row; the minimum width of 50 keeps every count
// column the same width.
QLabel *countLabel(const QString &name, qsizetype count, QWidget *parent)
{
    auto *label = new QLabel(QString::number(count), parent);
    label->setObjectName(name);
    label->setMinimumWidth(50);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return label;
}

// The wrap flag picks between wrapping at the widget's width and no wrapping with a horizontal
// scroll bar. The vertical bar is always shown, so the layout does not jump when the text grows
// past one screen.
QPlainTextEdit *memo(const QString &name, const QString &text, bool wrap, QWidget *parent)
{
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (!wrap) {
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    box->setPlainText(text);
    return box;
}

QListWidget *headingList(const QString &name, const QStringList &rows, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->addItems(rows);
    // A cap of 70 pixels keeps the three heading lists small, so the Contents memo gets most of
    // the height.
    list->setMaximumHeight(70);
    return list;
}

// The Contents memo, with the reason above it when there is no text: a failed fetch is not the page's
// text, so it stands apart in the error colour and the count stays 0.
QWidget *contentsField(const AnalysisResult &result, QWidget *parent)
{
    // The note on a page parsed only in part is the program's own words, in the user's language.
    const bool noted = !result.note.isEmpty() && result.contents.startsWith(result.note);
    // Only the note's prefix is swapped for its shown form; the rest is kept. For example, a note
    // of 5 characters at the start of the contents gives shownReason(note) followed by
    // contents.mid(5).
    const QString contents =
        noted ? shownReason(result.note) + QStringView(result.contents).mid(result.note.size()) : result.contents;
    QPlainTextEdit *text = memo(u"Memo3"_s, contents, false, parent);
    // With no error the memo itself is the field, so the grid holds it directly.
    if (result.contentsError.isEmpty()) {
        return text;
    }
    auto *field = new QWidget(parent);
    auto *layout = new QVBoxLayout(field);
    // Zero margins line the wrapper up with the other fields in column 1.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *error = new QLabel(shownReason(result.contentsError), field);
    error->setObjectName(u"ContentsError"_s);
    error->setWordWrap(true);
    // Plain-text format keeps any angle brackets in the error from being read as markup.
    error->setTextFormat(Qt::PlainText);
    error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error->setStyleSheet(u"QLabel { color: #b00020; font-weight: bold; }"_s);
    layout->addWidget(error);
    // The memo was created under the tab, so it is moved into the wrapper, which now owns it.
    text->setParent(field);
    // Stretch 1 gives the memo all spare height, and the error label keeps only the height its
    // text needs.
    layout->addWidget(text, 1);
    return field;
}

} // namespace

TAnalyzeForm::TAnalyzeForm(const AnalysisResult &result, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(u"AnalyzeForm"_s);
    setWindowTitle(tr("Analyze URL"));
    // The window frees itself when closed, so any pointer kept to it dangles after that.
    setAttribute(Qt::WA_DeleteOnClose);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close); // Esc closes, as a dialog's does
    auto *pages = new QTabWidget(this);
    pages->setObjectName(u"PageControl1"_s);
    pages->addTab(buildAnalyzeTab(result), tr("Analyze"));
    pages->addTab(buildImagesTab(result), tr("Images"));
    pages->addTab(buildSourceTab(result), tr("Source"));
    setCentralWidget(pages);
    auto *status = new QStatusBar(this);
    status->setObjectName(u"StatusBar1"_s);
    setStatusBar(status);
    // This is only the starting size; showEvent centres the window at this size on first show.
    resize(573, 624);
}

void TAnalyzeForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The flag limits centring to the first show, so a window shown again keeps the place the user
    // moved it to.
    if (!m_placed) {
        m_placed = true;
        centreOnScreen(*this, size());
    }
}

QWidget *TAnalyzeForm::buildAnalyzeTab(const AnalysisResult &result)
{
    // The tab is created without a parent; addTab in the constructor gives it the tab widget as
    // its owner.
    auto *tab = new QWidget;
    tab->setObjectName(u"Analyze"_s);
    auto *grid = new QGridLayout(tab);
    int row = 0;
    // Each call fills columns 0 to 2 of the current row and then advances row, which the lambda
    // captures by reference.
    auto addRow = [&](const QString &caption, QWidget *field, QLabel *count) {
        auto *label = new QLabel(caption, tab);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        grid->addWidget(count, row, 2);
        ++row;
    };
    auto *url = new QLineEdit(result.url, tab);
    url->setObjectName(u"Edit1"_s);
    url->setReadOnly(true);
    addRow(tr("URL:"), url, countLabel(u"Label8"_s, result.counts.url, tab));
    auto *title = new QLineEdit(result.title, tab);
    title->setObjectName(u"Edit2"_s);
    title->setReadOnly(true);
    addRow(tr("Title:"), title, countLabel(u"Label9"_s, result.counts.title, tab));
    QPlainTextEdit *description = memo(u"Memo4"_s, result.description, true, tab);
    description->setMaximumHeight(60);
    addRow(tr("Description:"), description, countLabel(u"Label10"_s, result.counts.description, tab));
    addRow(tr("H1:"), headingList(u"ListBox1"_s, result.h1, tab), countLabel(u"Label11"_s, result.counts.h1, tab));
    addRow(tr("H2:"), headingList(u"ListBox2"_s, result.h2, tab), countLabel(u"Label13"_s, result.counts.h2, tab));
    addRow(tr("H3:"), headingList(u"ListBox3"_s, result.h3, tab), countLabel(u"Label14"_s, result.counts.h3, tab));
    addRow(tr("   Contents:"), contentsField(result, tab), countLabel(u"Label12"_s, result.counts.contents, tab));
    // After the seven rows, row - 1 is 6, the Contents row, which takes all spare height.
    grid->setRowStretch(row - 1, 1);
    grid->setColumnStretch(1, 1);
    return tab;
}

QWidget *TAnalyzeForm::buildImagesTab(const AnalysisResult &result)
{
    auto *tab = new QWidget;
    tab->setObjectName(u"TabSheet1"_s);
    auto *layout = new QVBoxLayout(tab);
    // The row count is fixed up front from the number of images, so each image gets its own row
    // index i.
    auto *list = new QTableWidget(static_cast<int>(result.images.size()), 3, tab);
    list->setObjectName(u"ListView1"_s);
    list->setHorizontalHeaderLabels({tr("Image"), tr("Alt"), tr("Title")});
    list->setShowGrid(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->setVisible(false);
    list->setColumnWidth(0, 300);
    list->setColumnWidth(1, 100);
    list->setColumnWidth(2, 100);
    // Repainting is switched off during the fill to avoid one repaint per inserted item.
    list->setUpdatesEnabled(false);
    for (int i = 0; i < result.images.size(); ++i) {
        const ImageRow &image = result.images[i];
        list->setItem(i, 0, new QTableWidgetItem(image.src));
        list->setItem(i, 1, new QTableWidgetItem(image.alt));
        list->setItem(i, 2, new QTableWidgetItem(image.title));
    }
    list->setUpdatesEnabled(true);
    layout->addWidget(list);
    return tab;
}

QWidget *TAnalyzeForm::buildSourceTab(const AnalysisResult &result)
{
    auto *tab = new QWidget;
    tab->setObjectName(u"TabSheet2"_s);
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(memo(u"Memo1"_s, result.source, false, tab));
    return tab;
}

} // namespace quorvel
