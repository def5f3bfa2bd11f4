/*
 * Tests TAboutBox, the program's About window, built from a WindowContext made by capturedContext,
 * so opened links and message boxes can be read back from a Captured object. The tests cover
 * captions, menu actions and links, and that every text is whole on a centred info panel. That
 * check runs in natural, translated and oversized layouts and at twice the scale. They also cover
 * where the licence is looked up, the double-click that slides the panel out and back, dragging
 * the window by its content, and the rain drawn behind the panel.
 */
#include "gui/windows/TAboutBox.h"

#include "gui/common/Translations.h"
#include "gui/windows/CapturedContext.h"
#include "gui/windows/RainWidget.h"
#include "gui/windows/WindowLook.h"
#include "support/Fixtures.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace quorvel::test {

namespace {

// Finds a child by object name anywhere below parent; a missing one records a failure that names
// it and returns null.
template <typename T> T *child(const QObject &parent, const QString &name)
{
    T *object = parent.findChild<T *>(name);
    EXPECT_NE(object, nullptr) << name.toStdString();
    return object;
}

// A mouse event at a screen position, as the window system would send it.
void sendMouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button, QPoint global)
{
    // The button field holds the button that changed: a move reports NoButton there, while held
    // lists the buttons still down, none after a release. sendEvent delivers at once, so no real
    // pointer or event loop is involved.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(widget->mapFromGlobal(global)), QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

TEST(AboutBox, LayoutCaptionsAndLinks)
{
    auto captured = std::make_shared<Captured>();
    TAboutBox box(capturedContext(captured, u"maker.test"_s));
    EXPECT_EQ(box.windowTitle(), u"About Quorvel"_s);
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(box.minimumSize(), box.maximumSize()) << "the user does not resize it";
    // Pixmap sizes are checked in device-independent pixels, so they hold at any scale.
    EXPECT_EQ(child<QLabel>(box, u"Image2"_s)->pixmap().deviceIndependentSize(), QSizeF(344, 105));
    EXPECT_EQ(child<QLabel>(box, u"ImageEgg"_s)->pixmap().deviceIndependentSize(), QSizeF(320, 214));
    EXPECT_FALSE(child<QLabel>(box, u"VirtualImage1"_s)->pixmap().isNull());
    // The hidden picture's panel is built but not visible until it is called up.
    EXPECT_FALSE(box.eggPanel()->isVisibleTo(&box));

    EXPECT_EQ(child<QLabel>(box, u"Label2"_s)->text(), u"Quorvel 2.2"_s);
    EXPECT_EQ(child<QLabel>(box, u"Label2"_s)->font().pixelSize(), 16);
    EXPECT_EQ(child<QPushButton>(box, u"BitBtn1"_s)->text(), u"OK"_s);
    EXPECT_EQ(child<QPushButton>(box, u"BitBtn2"_s)->text(), u"Info"_s);
    auto *link = child<QLabel>(box, u"Label5"_s);
    EXPECT_EQ(link->text(), u"maker.test"_s);
    // The link shows the bare host and keeps the full https address in its tooltip; clicking it
    // opens that address.
    EXPECT_EQ(link->toolTip(), u"https://maker.test"_s);
    EXPECT_TRUE(link->font().underline());

    QStringList items;
    // Each action is listed as objectName=text, so both the name code finds it by and its caption
    // are checked.
    for (const QAction *action : box.infoMenu()->actions()) {
        items.append(action->objectName() + u'=' + action->text());
    }
    EXPECT_EQ(items, (QStringList{u"Credits1=Acknowledgements..."_s, u"Howtouninstall1=How to uninstall..."_s,
                                  u"LicensePrivacyPolicy1=License..."_s}));

    box.show();
    QTest::mouseClick(link, Qt::LeftButton);
    // The actions are triggered directly, so the menu never has to pop up, and the three opens
    // arrive in call order.
    child<QAction>(box, u"Credits1"_s)->trigger();
    child<QAction>(box, u"Howtouninstall1"_s)->trigger();
    EXPECT_EQ(captured->opened,
              (QStringList{u"https://maker.test"_s, u"https://maker.test/blog/credits-and-acknowledgements/"_s,
                           u"http://maker.test/blog/how-to-uninstall-brellan-software/"_s}));

    QTest::mouseClick(child<QPushButton>(box, u"BitBtn1"_s), Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
}

// The panel stands centred in the rain with the logo on top, the icon beside the name, the buttons
// under the name and the address at the bottom; every text is whole, in English, in German and with
// a name and an address longer than the window's natural size holds. Run at twice the scale too.
TEST(AboutBox, EveryTextIsWholeOnTheCentredPanel)
{
    struct Case
    {
        const char *name;
        const char *locale; // empty: no translation
        QString product;
        QString host;
        bool natural; // the window keeps its natural size of 446 x 374
    };

    const std::vector<Case> cases = {
        {"English", "", u"Quorvel"_s, u"maker.test"_s, true},
        {"German", "de_DE", u"Quorvel"_s, u"maker.test"_s, true},
        {"a long name and address make it grow", "",
         u"Quorvel Link Analyzer, the edition for very large sites with many thousands of pages"_s,
         u"the-makers-own-rather-long-host-name-for-its-web-site.example.test"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Translations> translations;
        // An empty locale string skips translation. The optional keeps the Translations alive for
        // the rest of this iteration only.
        if (*c.locale) {
            translations.emplace(QLocale(QString::fromLatin1(c.locale)));
            ASSERT_TRUE(translations->programTranslated());
        }
        // capturedContext sets the host shown as the address; the product name is replaced so the
        // long case can push the window wider.
        WindowContext context = capturedContext(std::make_shared<Captured>(), c.host);
        context.appProductName = c.product;
        TAboutBox box(std::move(context));
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        // scaleOfThisProcess is non-empty only in the child process started at twice the scale,
        // and the window must then report that ratio.
        if (!scaleOfThisProcess().isEmpty()) {
            EXPECT_EQ(box.devicePixelRatioF(), scaleOfThisProcess().toDouble()) << "the scale did not reach it";
        }
        if (c.natural) {
            EXPECT_EQ(box.size(), QSize(446, 374));
        } else {
            EXPECT_GT(box.width(), 446);
            EXPECT_GE(box.height(), 374);
        }
        EXPECT_GE(expectEveryTextWhole(box), 6);
        // The rain fills the whole window behind the panel.
        EXPECT_EQ(child<QWidget>(box, u"Rain"_s)->geometry(), box.rect());

        const QRect panel = box.infoPanel()->geometry();
        EXPECT_TRUE(box.rect().contains(panel));
        // The right margin is width - 1 - right because QRect::right is the last pixel inside. For
        // example, a 300-wide panel at x 73 in a 446-wide window has right 372 and margins of 73
        // and 73.
        EXPECT_LE(std::abs(panel.left() - (box.width() - 1 - panel.right())), 1) << "not centred across";
        EXPECT_LE(std::abs(panel.top() - (box.height() - 1 - panel.bottom())), 1) << "not centred down";
        // Because the panel is centred, 40 pixels at left and top leave about as much at right and
        // bottom.
        EXPECT_GE(panel.left(), 40) << "no room for the rain";
        EXPECT_GE(panel.top(), 40) << "no room for the rain";

        // Maps each widget's origin into the panel's coordinates, so widgets nested at different
        // depths compare on one grid.
        const auto place = [&box](const QString &name) {
            const QWidget *widget = child<QWidget>(box, name);
            return QRect(widget->mapTo(box.infoPanel(), QPoint(0, 0)), widget->size());
        };
        const QRect logo = place(u"Image2"_s);
        const QRect icon = place(u"VirtualImage1"_s);
        const QRect name = place(u"Label2"_s);
        const QRect ok = place(u"BitBtn1"_s);
        const QRect info = place(u"BitBtn2"_s);
        const QRect address = place(u"Label5"_s);
        EXPECT_LT(logo.bottom(), icon.top());
        EXPECT_LT(icon.right(), name.left());
        EXPECT_EQ(icon.top() - 1, place(u"Bevel1"_s).top()) << "the icon sits in its frame";
        EXPECT_LT(name.bottom(), ok.top());
        EXPECT_EQ(ok.left(), name.left()) << "the buttons line up under the name";
        EXPECT_LT(ok.right(), info.left());
        EXPECT_EQ(ok.top(), info.top());
        EXPECT_LT(std::max(ok.bottom(), info.bottom()), address.top());
        // The logo and the address are centred across the panel to within a pixel.
        EXPECT_LE(std::abs(logo.center().x() - box.infoPanel()->width() / 2), 1);
        EXPECT_LE(std::abs(address.center().x() - box.infoPanel()->width() / 2), 1);
    }
}

TEST(AboutBox, EveryTextIsWholeOnTheCentredPanelAtTwiceTheScale)
{
    // The child run of this binary has a scale set, and skipping here keeps it from starting yet
    // another child.
    if (!scaleOfThisProcess().isEmpty()) {
        GTEST_SKIP() << "this is the child process";
    }
    // Runs EveryTextIsWholeOnTheCentredPanel again in a process at twice the scale and expects it
    // to pass.
    expectPassAtTwiceTheScale(u"AboutBox.EveryTextIsWholeOnTheCentredPanel"_s, 1);
}

TEST(AboutBox, LicenseOpensBesideTheProgramOrIsNotFound)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto captured = std::make_shared<Captured>();
    {
        // With no licence file in the program's folder the action shows one error and opens
        // nothing. This box is scoped so it is gone before the file is written.
        TAboutBox box(capturedContext(captured, u"maker.test"_s, folder.path()));
        child<QAction>(box, u"LicensePrivacyPolicy1"_s)->trigger();
        ASSERT_EQ(captured->messages.size(), 1);
        EXPECT_EQ(captured->messages[0].kind, DialogKind::Error);
        EXPECT_EQ(captured->messages[0].caption, u"License"_s);
        EXPECT_EQ(captured->messages[0].text, u"File not found!"_s);
        EXPECT_TRUE(captured->opened.isEmpty());
    }
    QFile license(folder.filePath(u"license.txt"_s));
    ASSERT_TRUE(license.open(QIODevice::WriteOnly));
    license.write("Terms\n");
    license.close();
    // Once license.txt exists, a new box opens it as the file URL of its canonical path and adds
    // no message, so the shared message count stays 1.
    TAboutBox box(capturedContext(captured, u"maker.test"_s, folder.path()));
    child<QAction>(box, u"LicensePrivacyPolicy1"_s)->trigger();
    EXPECT_EQ(captured->messages.size(), 1);
    EXPECT_EQ(captured->opened, QStringList{QUrl::fromLocalFile(QFileInfo(license).canonicalFilePath()).toString()});
}

// Installed from the package, the program is in bin/ and its licence in share/doc/quorvel/copyright.
TEST(AboutBox, LicenseOfAnInstalledProgramIsItsCopyrightFile)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    ASSERT_TRUE(QDir(prefix.path()).mkpath(u"bin"_s));
    ASSERT_TRUE(QDir(prefix.path()).mkpath(u"share/doc/quorvel"_s));
    QFile copyright(prefix.filePath(u"share/doc/quorvel/copyright"_s));
    ASSERT_TRUE(copyright.open(QIODevice::WriteOnly));
    copyright.write("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n");
    copyright.close();

    auto captured = std::make_shared<Captured>();
    TAboutBox box(capturedContext(captured, u"maker.test"_s, prefix.filePath(u"bin"_s)));
    child<QAction>(box, u"LicensePrivacyPolicy1"_s)->trigger();
    EXPECT_TRUE(captured->messages.empty());
    EXPECT_EQ(captured->opened, QStringList{QUrl::fromLocalFile(QFileInfo(copyright).canonicalFilePath()).toString()});
}

TEST(AboutBox, HiddenPictureSlidesOutAndBack)
{
    TAboutBox box(capturedContext(std::make_shared<Captured>(), u"maker.test"_s));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QWidget *icon = child<QWidget>(box, u"VirtualImage1"_s);
    QWidget *picture = child<QWidget>(box, u"ImageEgg"_s);
    // The panel's place under the layout, to compare against after the slide and after its return.
    const QPoint home = box.infoPanel()->pos();

    QTest::mouseDClick(icon, Qt::LeftButton);
    EXPECT_TRUE(box.eggPanel()->isVisible());
    EXPECT_TRUE(box.eggTimer()->isActive());
    EXPECT_GE(box.eggTimer()->interval(), 1);
    // While the panel slides, double-clicks on the icon and on the picture do nothing.
    QTest::mouseDClick(icon, Qt::LeftButton);
    QTest::mouseDClick(picture, Qt::LeftButton);
    EXPECT_TRUE(box.eggPanel()->isVisible());
    // Waits up to 10 s for the slide to end. The panel then sits past the right edge at the same
    // height, moved by a whole number of kEggStepPx steps.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box.eggTimer()->isActive(); }, 10000));
    EXPECT_GT(box.infoPanel()->x(), box.width());
    EXPECT_EQ(box.infoPanel()->y(), home.y());
    EXPECT_EQ((box.infoPanel()->x() - home.x()) % TAboutBox::kEggStepPx, 0);
    // The picture stands alone, centred, whole; the window's layout does not pull the panel back.
    const QRect egg = box.eggPanel()->geometry();
    EXPECT_LE(std::abs(egg.center().x() - box.rect().center().x()), 1);
    EXPECT_LE(std::abs(egg.center().y() - box.rect().center().y()), 1);
    expectWhole(*picture);
    // A full layout pass plus pending events; a layout that ignored the slid panel would pull it
    // back home here.
    box.layout()->invalidate();
    box.layout()->activate();
    QCoreApplication::sendPostedEvents();
    EXPECT_GT(box.infoPanel()->x(), box.width());

    // A double-click on the picture hides it and returns the panel home at once, with no slide
    // back.
    QTest::mouseDClick(picture, Qt::LeftButton);
    EXPECT_FALSE(box.eggPanel()->isVisible());
    EXPECT_EQ(box.infoPanel()->pos(), home);
    // Back under the layout: it keeps its place through a new layout pass, and slides again.
    box.layout()->invalidate();
    box.layout()->activate();
    EXPECT_EQ(box.infoPanel()->pos(), home);
    // A second slide starts as the first did.
    QTest::mouseDClick(icon, Qt::LeftButton);
    EXPECT_TRUE(box.eggTimer()->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box.eggTimer()->isActive(); }, 10000));
    EXPECT_GT(box.infoPanel()->x(), box.width());
}

TEST(AboutBox, DragsWithAnyButtonButTheRightOne)
{
    TAboutBox box(capturedContext(std::make_shared<Captured>(), u"maker.test"_s));
    box.show();

    struct Case
    {
        const char *name;
        QString handle;
        Qt::MouseButton button;
        bool moves;
    };

    // Left and middle buttons drag from the rain, the panel and widgets on it; the right button
    // moves nothing.
    const std::vector<Case> cases = {
        {"left on the rain", u"Rain"_s, Qt::LeftButton, true},
        {"middle on the panel", u"Panel1"_s, Qt::MiddleButton, true},
        {"left on the logo", u"Image2"_s, Qt::LeftButton, true},
        {"left on the name", u"Label2"_s, Qt::LeftButton, true},
        {"right on the panel", u"Panel1"_s, Qt::RightButton, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *handle = child<QWidget>(box, c.handle);
        const QPoint before = box.pos();
        const QPoint start = handle->mapToGlobal(QPoint(5, 5));
        sendMouse(handle, QEvent::MouseButtonPress, c.button, start);
        // The window follows the pointer's offset from the press point, not the sum of the moves.
        // Moves to +30,+20 and then +40,+25 leave it 40,25 from where it started.
        sendMouse(handle, QEvent::MouseMove, c.button, start + QPoint(30, 20));
        sendMouse(handle, QEvent::MouseMove, c.button, start + QPoint(40, 25));
        sendMouse(handle, QEvent::MouseButtonRelease, c.button, start + QPoint(40, 25));
        EXPECT_EQ(box.pos(), c.moves ? before + QPoint(40, 25) : before);
        // After the release, moving the mouse leaves the window where it is.
        const QPoint after = box.pos();
        sendMouse(handle, QEvent::MouseMove, Qt::NoButton, start + QPoint(90, 90));
        EXPECT_EQ(box.pos(), after);
    }
}

TEST(AboutBox, RainDrawsIntoItsPicture)
{
    TAboutBox box(capturedContext(std::make_shared<Captured>(), u"maker.test"_s));
    box.show();
    RainWidget *rain = box.rain();
    EXPECT_TRUE(rain->timer()->isActive());
    EXPECT_EQ(rain->timer()->interval(), 50);
    // The grid comes from the window's outer size, frame included.
    EXPECT_EQ(rain->model().bitmapWidth(), box.frameGeometry().width());
    // One grid column per 8 pixels of outer width and two drops per column. For example, a
    // 448-pixel frame gives 56 columns and 112 drops.
    EXPECT_EQ(rain->model().matrixWidth(), box.frameGeometry().width() / 8);
    EXPECT_EQ(rain->model().drops().size(), 2 * rain->model().matrixWidth());
    // Ten steps are run by hand instead of waiting for the timer, so the picture fills without
    // time passing.
    for (int i = 0; i < 10; ++i) {
        rain->step();
    }
    const QImage picture = rain->buffer().convertToFormat(QImage::Format_RGB32);

    // lit counts pixels with any green, so an all-black buffer fails.
    int lit = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // Only shades of the rain's green: red and blue stay below green.
            EXPECT_LE(qRed(pixel), qGreen(pixel));
            EXPECT_LE(qBlue(pixel), qGreen(pixel));
            lit += qGreen(pixel) > 0 ? 1 : 0;
        }
        if (qRed(picture.pixel(0, y)) > qGreen(picture.pixel(0, y))) {
            break; // one failure is enough
        }
    }
    EXPECT_GT(lit, 0);
}

} // namespace quorvel::test
