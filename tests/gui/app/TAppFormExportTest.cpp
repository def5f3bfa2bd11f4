/*
 * Drives the window's export button, Button3, through a scripted save dialog and compares the
 * written file byte for byte with exportBytes for the same rows. The first test collects one page
 * of two links, then clicks the button once per table case; each case changes the dialog's filter
 * and typed name, or cancels, and the test checks the file that results, the format chosen, the
 * extension added and the error shown for a folder that does not exist. The second test loads the
 * German translation and checks that the results table shows German link types while the exported
 * CSV keeps the core's English ones. The Sandbox provides the page, the form and the answerer that
 * handles each modal dialog as it opens.
 */
#include "core/model/LinkRow.h"
#include "core/results/Export.h"
#include "gui/app/AppFormDriver.h"
#include "gui/common/Translations.h"
#include "gui/results/ResultsModel.h"
#include "support/Fixtures.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace quorvel::test {

// Button3 asks for a file with the save dialog and writes the rows in the format of its name; a
// name typed without an extension gets the one of the chosen filter.
TEST(TAppFormOptions, ExportWritesTheFileTheDialogNames)
{
    // One click of Button3 on the same form, with the same two collected rows.
    struct Case
    {
        const char *name;
        QString filter;   // chosen in the dialog; empty: the one it opens with
        QString fileName; // as typed; empty: the dialog is cancelled
        QString written;  // the file that results; empty: fileName
        // The format the written bytes must match; the last extension decides it, so
        // "links.csv.txt" is Text and a .txt name under the CSV filter is Text too.
        ExportFormat format;
        // The write cannot succeed, so an error message follows the save dialog and no file
        // appears.
        bool fails;
    };

    // The dialog must offer exactly these two filters in this order, opening with the CSV one.
    const QString csvFilter = u"CSV File (*.csv)"_s;
    const QString textFilter = u"Text File (*.txt)"_s;
    // For example, "no extension, the filter it opens with" types "plain" and keeps the CSV
    // filter, so plain.csv is written in CSV; "cancelled" has an empty path, so its format is
    // never used.
    const std::vector<Case> cases = {
        {"csv name", {}, u"links.csv"_s, {}, ExportFormat::Csv, false},
        {"CSV in capitals", {}, u"LINKS.CSV"_s, {}, ExportFormat::Csv, false},
        {"txt name", {}, u"links.txt"_s, {}, ExportFormat::Text, false},
        {"csv.txt name", {}, u"links.csv.txt"_s, {}, ExportFormat::Text, false},
        {"no extension, the filter it opens with", {}, u"plain"_s, u"plain.csv"_s, ExportFormat::Csv, false},
        {"no extension, CSV filter chosen", csvFilter, u"report"_s, u"report.csv"_s, ExportFormat::Csv, false},
        {"no extension, Text filter chosen", textFilter, u"notes"_s, u"notes.txt"_s, ExportFormat::Text, false},
        {"CSV filter but named .txt", csvFilter, u"named.txt"_s, {}, ExportFormat::Text, false},
        {"cancelled", {}, QString(), {}, ExportFormat::Text, false},
        {"a folder that does not exist", {}, u"missing/links.csv"_s, {}, ExportFormat::Csv, true},
    };
    Sandbox sandbox;
    // The two anchors, one with double quotes in its text and one mailto link, give the two rows
    // asserted below.
    const QString page = sandbox.page(u"export.html"_s, u"<a href=\"http://h.test/a\">say \"hi\"</a>"
                                                        "<a href=\"mailto:x@h.test\" rel=\"nofollow\">mail</a>"_s);
    const auto form = sandbox.open();
    ASSERT_TRUE(collect(*form, page));
    ASSERT_EQ(form->resultsModel()->rowCount(), 2);
    // Every case writes into this one folder, so the files of earlier cases are still there in
    // later ones.
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // typed is the absolute name put into the dialog and path the file expected; they differ
        // only when the filter's extension is added.
        const QString typed = c.fileName.isEmpty() ? QString() : target.filePath(c.fileName);
        const QString path = c.written.isEmpty() ? typed : target.filePath(c.written);
        QStringList filters;
        QString openedWith;
        bool saving = false;
        // Taken before the click, so that a cancelled case can show that no new file was written.
        const QStringList filesBefore = QDir(target.path()).entryList(QDir::Files);
        // Clears the previous case's answers and seen dialogs, so seen() below counts only this
        // click's dialogs.
        sandbox.dialogs.clear();
        // Records what the dialog offers before the case changes anything, so openedWith is the
        // filter it opened with even when another filter is chosen.
        sandbox.dialogs.answerWith(ModalAnswerer::onFileDialog([&](QFileDialog &files) {
            filters = files.nameFilters();
            openedWith = files.selectedNameFilter();
            saving = files.acceptMode() == QFileDialog::AcceptSave;
            if (!c.filter.isEmpty()) {
                files.selectNameFilter(c.filter);
            }
            if (typed.isEmpty()) {
                files.reject();
            } else {
                files.selectFile(typed);
                // The dialog's own accept, as its Save button runs it (protected in QFileDialog).
                static_cast<QDialog &>(files).accept();
            }
        }));
        child<QPushButton>(*form, u"Button3"_s).click();

        // One dialog for a success or a cancel; two when the write fails, the second being the
        // error message.
        ASSERT_EQ(sandbox.dialogs.seen().size(), c.fails ? 2u : 1u) << "the save dialog, and the error if any";
        EXPECT_EQ(filters, (QStringList{csvFilter, textFilter}));
        EXPECT_EQ(openedWith, csvFilter);
        EXPECT_TRUE(saving);
        // Only the cancelled case has an empty path.
        if (path.isEmpty()) {
            EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), filesBefore) << "a cancelled dialog writes nothing";
            continue;
        }
        if (c.fails) {
            // The message starts with the core's "Cannot create file" text and the quoted full
            // path, followed by the system's reason.
            EXPECT_TRUE(sandbox.dialogs.seen().back().text.startsWith(u"Cannot create file \""_s + path + u"\". "_s))
                << sandbox.dialogs.seen().back().text.toStdString();
            EXPECT_FALSE(QFile::exists(path));
            continue;
        }
        // Compared with exportBytes for the model's rows, in the case's format, with the form's
        // locale list separator.
        EXPECT_EQ(fileBytes(path), exportBytes(form->resultsModel()->rows(), c.format, form->localeListSeparator()));
        // When the filter supplied the extension, the bare typed name must not also have been
        // written.
        if (path != typed) {
            EXPECT_FALSE(QFile::exists(typed)) << "no file under the name without extension";
        }
    }
}

// A German window shows the link types in German, while the file it exports keeps the core's
// English words, as the command line writes them.
TEST(TAppFormOptions, GermanWindowExportsTheCoresLinkTypes)
{
    // The German expectations below hold only when the program's German translation is loaded; the
    // assert stops the test otherwise.
    const Translations translations{QLocale(u"de_DE"_s)};
    ASSERT_TRUE(translations.programTranslated());
    Sandbox sandbox;
    const QString page = sandbox.page(u"types.html"_s, u"<a href=\"other.html\">here</a>"
                                                       "<a href=\"http://h.test/a\">there</a>"_s);
    const auto form = sandbox.open();
    // By subdomain the other host's link is external.
    child<QRadioButton>(*form, u"RadioButton2"_s).setChecked(true);
    // Collected as collect() does, but the idle caption of the Check button is German.
    auto &button = child<QToolButton>(*form, u"BitBtn1"_s);
    // The page's address goes into Edit1 and BitBtn1 starts the run, as collect() does.
    child<QComboBox>(*form, u"Edit1"_s).setEditText(page);
    button.click();
    // The run has ended once the button shows its German idle caption, "Prüfen", and is enabled
    // again, waiting at most kRunWaitMs.
    ASSERT_TRUE(QTest::qWaitFor([&button] { return button.text() == u"Prüfen"_s && button.isEnabled(); }, kRunWaitMs))
        << "the run did not end";
    const ResultsModel &model = *form->resultsModel();
    ASSERT_EQ(model.rowCount(), 2);
    QStringList types;
    QStringList shown;
    // rows().type holds the core's word, while column 2 of the model shows the translated one.
    for (int row = 0; row < model.rowCount(); ++row) {
        types << model.rows().at(row).type;
        shown << model.index(row, 2).data().toString();
    }
    // other.html is on the page's own host, so it is Internal; the link to h.test is External.
    EXPECT_EQ(types, (QStringList{u"Internal"_s, u"External"_s}));
    EXPECT_EQ(shown, (QStringList{u"Intern"_s, u"Extern"_s}));

    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    const QString path = target.filePath(u"links.csv"_s);
    // The full name ends in .csv and no filter is changed, so the file is written as CSV.
    sandbox.dialogs.answerWith(ModalAnswerer::onFileDialog([&](QFileDialog &files) {
        files.selectFile(path);
        static_cast<QDialog &>(files).accept();
    }));
    child<QPushButton>(*form, u"Button3"_s).click();
    const QByteArray written = fileBytes(path);
    EXPECT_EQ(written, exportBytes(model.rows(), ExportFormat::Csv, form->localeListSeparator()));
    // Each type has to appear between two separators: "Internal" as a whole field, not merely text
    // containing the German "Intern".
    const QByteArray separator = QString(form->localeListSeparator()).toUtf8();
    EXPECT_TRUE(written.contains(QByteArray(separator + "Internal" + separator))) << written.toStdString();
    EXPECT_TRUE(written.contains(QByteArray(separator + "External" + separator))) << written.toStdString();
}

} // namespace quorvel::test
