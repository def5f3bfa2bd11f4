/*
 * Tests the update popup and the notifier that brings it up. Each popup is built with a captured
 * context, a version text, a download address, quick timings and a fixed 1920 x 1080 screen, so
 * its place is predictable; every test first waits until it stands at its placement, then checks
 * layout, closing, dragging or the pointer highlight. The UpdateNotifier fixture runs an HTTPS
 * loopback service that answers the update JSON with a status and body each case sets, and counts
 * the requests. The fixture keeps the ShowUpdate switch in an ini file inside a temporary
 * directory. The layout test is run again in a child process at twice the scale.
 */
#include "gui/windows/TNewVer.h"

#include "core/common/Http.h"
#include "gui/common/Translations.h"
#include "gui/windows/CapturedContext.h"
#include "gui/windows/UpdateNotifier.h"
#include "gui/windows/WindowLook.h"
#include "support/Fixtures.h"
#include "support/LoopbackServer.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace quorvel::test {

namespace {

// A fixed screen keeps the expected numbers exact: a 320-wide popup 5 pixels from the right edge
// starts at x = 1920 - 5 - 320 = 1595.
constexpr QRect kScreen1920(0, 0, 1920, 1080);

// A missing child is reported as a non-fatal failure carrying its name, and nullptr is returned to
// the caller.
template <typename T> T *child(const QObject &parent, const QString &name)
{
    T *object = parent.findChild<T *>(name);
    EXPECT_NE(object, nullptr) << name.toStdString();
    return object;
}

// Quick timers: shows at once, no effect, one count every countMs.
NewVerTimings quickTimings(int countMs)
{
    NewVerTimings timings;
    timings.startMs = 1;
    timings.closeMs = countMs;
    timings.linkMs = 1;
    // The wait in waitUntilShown needs the geometry to equal placement(); with an animation time
    // of 0 nothing lies between showing and that place.
    timings.animationMs = 0;
    return timings;
}

// Being visible is not enough: the popup must also stand at its placement. Gives up after 5
// seconds and returns false, so callers can ASSERT on it.
bool waitUntilShown(const TNewVer &popup)
{
    return QTest::qWaitFor([&] { return popup.isVisible() && popup.geometry() == popup.placement(); }, 5000);
}

// The event carries both the widget-local and the global position, derived from one global point.
// A release holds no buttons, while a press or move holds the given one; a move names no button of
// its own. sendEvent delivers it at once, without the window system.
void sendMouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button, QPoint global)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(widget->mapFromGlobal(global)), QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

TEST(NewVer, SitsInTheTopRightCornerAndNamesTheVersion)
{
    auto captured = std::make_shared<Captured>();
    TNewVer popup(capturedContext(captured, u"maker.test"_s), u"2.3"_s, QString(), nullptr, quickTimings(1000),
                  kScreen1920);
    EXPECT_FALSE(popup.isVisible()) << "it shows on its first start tick";
    // placement() is known before the popup shows: x 1595 as worked out above, y 5, at the natural
    // size of 320 x 68.
    EXPECT_EQ(popup.placement(), QRect(1595, 5, 320, 68));
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ASSERT_TRUE(waitUntilShown(popup));
    EXPECT_EQ(popup.geometry(), QRect(1595, 5, 320, 68));

    auto *title = child<QLabel>(popup, u"Label1"_s);
    EXPECT_EQ(title->text(), u"UPDATE AVAILABLE"_s);
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->font().pixelSize(), 13);
    auto *link = child<QLabel>(popup, u"Label2"_s);
    EXPECT_EQ(link->text(), u"Click to download Quorvel 2.3"_s);
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(child<QPushButton>(popup, u"Button1"_s)->size(), QSize(22, 22));
    EXPECT_EQ(child<QLabel>(popup, u"Image1"_s)->size(), QSize(60, 60));
}

// The icon on the left, the title over the text in the middle, the close button in the top-right
// corner; every text whole, in English, in German and with a version text longer than the natural
// size holds, and the popup still 5 pixels from the screen's top-right corner. Run at twice the scale
// too.
TEST(NewVer, EveryTextIsWholeAndTheCloseButtonTopRight)
{
    struct Case
    {
        const char *name;
        const char *locale; // empty: no translation
        QString version;
        QString title;
        bool natural; // the popup keeps its natural size of 320 x 68
    };

    // The third version text is long enough that the popup must grow beyond 320 x 68, yet it must
    // still keep its corner place.
    const std::vector<Case> cases = {
        {"English", "", u"2.3"_s, u"UPDATE AVAILABLE"_s, true},
        {"German", "de_DE", u"2.3"_s, u"UPDATE VERFÜGBAR"_s, true},
        {"a long version text makes it grow", "",
         u"2.3, the spring release: the site crawl with its reports and changes since the last crawl, the "
         u"translated window, a faster check of many links at once and a great many smaller fixes"_s,
         u"UPDATE AVAILABLE"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Translations> translations;
        // An empty locale string skips translation; otherwise the Translations object is made
        // before the popup and lasts until the end of this iteration.
        if (*c.locale) {
            translations.emplace(QLocale(QString::fromLatin1(c.locale)));
            ASSERT_TRUE(translations->programTranslated());
        }
        TNewVer popup(capturedContext(std::make_shared<Captured>(), u"maker.test"_s), c.version, QString(), nullptr,
                      quickTimings(1000), kScreen1920);
        ASSERT_TRUE(waitUntilShown(popup));
        // Only the child process has a scale set; there the popup itself must report that ratio.
        if (!scaleOfThisProcess().isEmpty()) {
            EXPECT_EQ(popup.devicePixelRatioF(), scaleOfThisProcess().toDouble()) << "the scale did not reach it";
        }
        EXPECT_EQ(child<QLabel>(popup, u"Label1"_s)->text(), c.title);
        const QRect placed = popup.geometry();
        EXPECT_EQ(placed.top(), 5);
        // QRect::right() is left + width - 1, so at the natural size 1595 + 320 - 1 = 1914, which
        // is 1919 - 5.
        EXPECT_EQ(placed.right(), kScreen1920.right() - 5);
        if (c.natural) {
            EXPECT_EQ(placed.size(), QSize(320, 68));
        } else {
            EXPECT_GE(placed.width(), 320);
            EXPECT_GT(placed.height(), 68);
        }
        // Four visible labels and buttons are expected: both labels, the close button and the
        // icon, which is a QLabel too.
        EXPECT_EQ(expectEveryTextWhole(popup), 4);

        // Maps each child's origin into popup coordinates, so widgets nested in a panel compare in
        // one coordinate system.
        const auto place = [&popup](const QString &name) {
            const QWidget *widget = child<QWidget>(popup, name);
            return QRect(widget->mapTo(&popup, QPoint(0, 0)), widget->size());
        };
        const QRect icon = place(u"Image1"_s);
        const QRect title = place(u"Label1"_s);
        const QRect text = place(u"Label2"_s);
        const QRect close = place(u"Button1"_s);
        EXPECT_LE(close.top(), 4);
        EXPECT_GE(close.right(), popup.width() - 5);
        // The icon lies left of both texts, the texts lie left of the close button, and the title
        // lies above the text. The icon's centre may be at most 1 pixel off the popup's middle.
        EXPECT_LT(icon.right(), std::min(title.left(), text.left()));
        EXPECT_LT(std::max(title.right(), text.right()), close.left());
        EXPECT_LT(title.bottom(), text.top());
        EXPECT_LE(std::abs(icon.center().y() - popup.height() / 2), 1) << "the icon stands in the middle";
    }
}

TEST(NewVer, EveryTextIsWholeAndTheCloseButtonTopRightAtTwiceTheScale)
{
    // The child process has QT_SCALE_FACTOR set; skipping here stops it from starting yet another
    // child.
    if (!scaleOfThisProcess().isEmpty()) {
        GTEST_SKIP() << "this is the child process";
    }
    // Runs only the named test, once, at scale 2, and expects exactly one test to pass there.
    expectPassAtTwiceTheScale(u"NewVer.EveryTextIsWholeAndTheCloseButtonTopRight"_s, 1);
}

TEST(NewVer, ClosesWhenTheCountdownRunsOut)
{
    TNewVer popup(capturedContext(std::make_shared<Captured>(), u"maker.test"_s), u"2.3"_s, QString(), nullptr,
                  quickTimings(5), kScreen1920);
    // Before the popup shows, the countdown already stands at 11. With one count every 5 ms it
    // runs out within the wait below.
    EXPECT_EQ(popup.closeCountdown(), 11);
    ASSERT_TRUE(waitUntilShown(popup));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup.isVisible(); }, 5000));
    EXPECT_EQ(popup.closeCountdown(), 0);
    // Closing only hides it; it keeps its place.
    EXPECT_EQ(popup.geometry(), popup.placement());
}

TEST(NewVer, ClosedEarlyItStaysHidden)
{
    struct Case
    {
        const char *name;
        QString download;
        bool clickText; // else the close button
        QStringList opened;
    };

    const std::vector<Case> cases = {
        {"close button", u"https://example.test/q.tgz"_s, false, {}},
        {"text opens the download address", u"https://example.test/q.tgz"_s, true, {u"https://example.test/q.tgz"_s}},
        {"text without an address opens the home page", QString(), true, {u"http://maker.test"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto captured = std::make_shared<Captured>();
        TNewVer popup(capturedContext(captured, u"maker.test"_s), u"2.3"_s, c.download, nullptr, quickTimings(20),
                      kScreen1920);
        ASSERT_TRUE(waitUntilShown(popup));
        if (c.clickText) {
            QTest::mouseClick(child<QWidget>(popup, u"Label2"_s), Qt::LeftButton);
        } else {
            QTest::mouseClick(child<QWidget>(popup, u"Button1"_s), Qt::LeftButton);
        }
        // The click is delivered at once, so the popup is already hidden when this line runs.
        EXPECT_FALSE(popup.isVisible());
        EXPECT_EQ(captured->opened, c.opened);
        // The countdown goes on to 0 and brings nothing back.
        EXPECT_TRUE(QTest::qWaitFor([&] { return popup.closeCountdown() == 0; }, 5000));
        EXPECT_FALSE(popup.isVisible());
    }
}

TEST(NewVer, DragsByItsBodyButNotByTheText)
{
    TNewVer popup(capturedContext(std::make_shared<Captured>(), u"maker.test"_s), u"2.3"_s, QString(), nullptr,
                  quickTimings(1000), kScreen1920);
    ASSERT_TRUE(waitUntilShown(popup));

    struct Case
    {
        const char *name;
        QString handle;
        Qt::MouseButton button;
        bool moves;
    };

    // A left press drags on the title or icon and a middle press drags on the panel. A right press
    // on the title does not drag, and neither does a left press on the link text.
    const std::vector<Case> cases = {
        {"left on the title", u"Label1"_s, Qt::LeftButton, true},
        {"left on the icon", u"Image1"_s, Qt::LeftButton, true},
        {"middle on the panel", u"Panel1"_s, Qt::MiddleButton, true},
        {"right on the title", u"Label1"_s, Qt::RightButton, false},
        {"left on the text", u"Label2"_s, Qt::LeftButton, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *handle = child<QWidget>(popup, c.handle);
        const QPoint before = popup.pos();
        // Presses 3 pixels inside the handle's corner, then moves the pointer by (-50, 30); a
        // moving case must shift the popup by exactly that offset.
        const QPoint start = handle->mapToGlobal(QPoint(3, 3));
        sendMouse(handle, QEvent::MouseButtonPress, c.button, start);
        sendMouse(handle, QEvent::MouseMove, c.button, start + QPoint(-50, 30));
        // Release outside the text, so a press on it does not count as a click.
        sendMouse(handle, QEvent::MouseButtonRelease, c.button, start + QPoint(-500, 300));
        EXPECT_EQ(popup.pos(), c.moves ? before + QPoint(-50, 30) : before);
    }
    EXPECT_TRUE(popup.isVisible());
}

TEST(NewVer, TextTakesTheHighlightColourUnderThePointer)
{
    TNewVer popup(capturedContext(std::make_shared<Captured>(), u"maker.test"_s), u"2.3"_s, QString(), nullptr,
                  quickTimings(1000), kScreen1920);
    ASSERT_TRUE(waitUntilShown(popup));
    auto *link = child<QLabel>(popup, u"Label2"_s);
    const QPoint inside = link->mapToGlobal(link->rect().center());
    // Moves the real pointer, so the hover comes from the platform and not from a sent event.
    QCursor::setPos(inside);
    if (QCursor::pos() != inside) {
        GTEST_SKIP() << "this platform does not move the pointer";
    }
    // The application palette is read once and serves for both colours: the highlight while the
    // pointer is over the link, the normal text colour after it leaves.
    const QPalette system = QApplication::palette();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return link->palette().color(QPalette::WindowText) == system.color(QPalette::Highlight); }, 5000));
    QCursor::setPos(QPoint(0, 0));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return link->palette().color(QPalette::WindowText) == system.color(QPalette::WindowText); }, 5000));
}

class UpdateNotifierTest : public ::testing::Test
{
protected:
    // One CurlGlobal lives around all tests of the suite and is reset after the last one.
    static void SetUpTestSuite() { s_curl = std::make_unique<CurlGlobal>(); }

    static void TearDownTestSuite() { s_curl.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Each request is counted, and the handler answers with the current status and reply. The
        // handler runs on the server's side, which is why status and count are atomics.
        m_service.server().Get("/update/quorvel.json", [this](const httplib::Request &, httplib::Response &res) {
            ++m_requests;
            res.status = m_status.load();
            res.set_content(m_reply, "application/json");
        });
        ASSERT_TRUE(m_service.start());
    }

    // The settings file lies in this test's own temporary directory, so every test starts without
    // a stored value.
    QString settingsFile() const { return m_dir.filePath(u"settings.ini"_s); }

    void storeShowUpdate(int value) const
    {
        QSettings(settingsFile(), QSettings::IniFormat).setValue(u"Settings/ShowUpdate"_s, value);
    }

    int storedShowUpdate() const
    {
        // Returns -1 when nothing is stored, so a test can tell "never written" apart from 0.
        return QSettings(settingsFile(), QSettings::IniFormat).value(u"Settings/ShowUpdate"_s, -1).toInt();
    }

    // A main window with the Help menu's switch, and the notifier for the loopback service.
    struct Window
    {
        QMainWindow main;
        QAction *item = nullptr;
        UpdateNotifier *notifier = nullptr;
    };

    std::unique_ptr<Window> makeWindow(const std::shared_ptr<Captured> &captured)
    {
        auto window = std::make_unique<Window>();
        window->item = new QAction(u"Update Notifications"_s, &window->main);
        UpdateNotifier::Options options;
        options.check.connectTimeoutMs = 2000;
        options.check.responseTimeoutMs = 2000;
        options.popupTimings = quickTimings(1000);
        options.screenGeometry = kScreen1920;
        window->notifier =
            new UpdateNotifier(capturedContext(captured, u"127.0.0.1:"_s + QString::number(m_service.port())),
                               ShowUpdateSetting(settingsFile()), window->item, &window->main, options);
        return window;
    }

    static bool runCheck(Window &window)
    {
        // The spy is attached before start(), so a checkFinished emitted early is not missed; the
        // wait lasts up to 10 seconds.
        QSignalSpy finished(window.notifier, &UpdateNotifier::checkFinished);
        window.notifier->start();
        return finished.wait(10000);
    }

    QTemporaryDir m_dir;
    LoopbackServer m_service{LoopbackServer::Scheme::Https};
    std::string m_reply;
    std::atomic<int> m_status{200};
    std::atomic<int> m_requests{0};
    static inline std::unique_ptr<CurlGlobal> s_curl;
};

TEST_F(UpdateNotifierTest, ANewerVersionBringsThePopupOnceWhileNoticesAreOn)
{
    struct Case
    {
        const char *name;
        int status;
        std::string reply;
        int showUpdate; // -1: not stored
        bool popup;
        bool checked;
    };

    // The cases treat 2.2 as the running version, and "2.10" must count as newer than it, so parts
    // are compared as numbers, not as text. With notices off, no popup comes and the item ends
    // unchecked.
    const std::vector<Case> cases = {
        {"newer version", 200, R"({"version": "2.3", "download": "https://example.test/q.tgz"})", -1, true, true},
        {"2.10 is newer than 2.2", 200, R"({"version": "2.10"})", 1, true, true},
        {"same version", 200, R"({"version": "2.2"})", -1, false, true},
        {"older version", 200, R"({"version": "1.9"})", -1, false, true},
        {"notices off", 200, R"({"version": "2.3"})", 0, false, false},
        {"service error", 500, R"({"version": "2.3"})", -1, false, true},
        {"reply not understood", 200, "<html>", -1, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file makes "not stored" (-1) real for cases that store nothing.
        QFile::remove(settingsFile());
        if (c.showUpdate >= 0) {
            storeShowUpdate(c.showUpdate);
        }
        m_status = c.status;
        m_reply = c.reply;
        m_requests = 0;
        auto captured = std::make_shared<Captured>();
        const auto window = makeWindow(captured);
        EXPECT_TRUE(window->item->isCheckable());
        // In every case, even with 0 stored, the item starts checked and disabled; its state
        // follows the setting only once the check has finished.
        EXPECT_TRUE(window->item->isChecked());
        EXPECT_FALSE(window->item->isEnabled()) << "disabled until the check has finished";

        ASSERT_TRUE(runCheck(*window));
        EXPECT_TRUE(window->item->isEnabled());
        EXPECT_EQ(window->item->isChecked(), c.checked);
        EXPECT_EQ(window->notifier->popup() != nullptr, c.popup);
        if (c.popup) {
            TNewVer *popup = window->notifier->popup();
            EXPECT_TRUE(waitUntilShown(*popup));
            EXPECT_EQ(popup->placement(), QRect(1595, 5, 320, 68));
        }
        // One check per run.
        window->notifier->start();
        EXPECT_EQ(m_requests.load(), 1);
        EXPECT_FALSE(window->notifier->isChecking());
    }
}

TEST_F(UpdateNotifierTest, TheMenuItemSwitchesTheNotices)
{
    m_reply = R"({"version": "2.2"})";
    const auto window = makeWindow(std::make_shared<Captured>());
    ASSERT_TRUE(runCheck(*window));
    EXPECT_EQ(storedShowUpdate(), -1) << "the check itself writes nothing";
    // Triggering the checkable action flips it and writes the new state: first 0, then 1.
    window->item->trigger();
    EXPECT_FALSE(window->item->isChecked());
    EXPECT_EQ(storedShowUpdate(), 0);
    window->item->trigger();
    EXPECT_TRUE(window->item->isChecked());
    EXPECT_EQ(storedShowUpdate(), 1);
}

TEST_F(UpdateNotifierTest, ClosingTheWindowDuringTheCheckIsSafe)
{
    // Nothing answers: the check is still waiting when the window goes.
    FullBacklogPort silent;
    // If the listen queue could not be filled, a connection might be answered and the check would
    // not be pending.
    if (!silent.isFull()) {
        GTEST_SKIP() << "could not fill a listen queue";
    }
    auto window = std::make_unique<Window>();
    window->item = new QAction(u"Update Notifications"_s, &window->main);
    UpdateNotifier::Options options;
    // The service address is set directly to the silent port instead of coming from the context's
    // host.
    options.serviceAddress = silent.url(u"/update/quorvel.json"_s);
    window->notifier = new UpdateNotifier(capturedContext(std::make_shared<Captured>(), u"maker.test"_s),
                                          ShowUpdateSetting(settingsFile()), window->item, &window->main, options);
    window->notifier->start();
    EXPECT_TRUE(window->notifier->isChecking());
    // Destroying the window deletes the notifier while its check still waits; the test passes if
    // this returns without a crash.
    window.reset();
    SUCCEED();
}

} // namespace quorvel::test
