#include "gui/app/ColorScheme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusVariant>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace quorvel::test {

// The desktop portal's settings as a stand-in on a private bus: Read answers the appearance's
// color-scheme with the value it is given, or an error when it has none.
class FakePortalSettings : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit FakePortalSettings(QVariant answer)
        : m_answer(std::move(answer))
    {}

public Q_SLOTS:
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        if (nameSpace != u"org.freedesktop.appearance"_s || key != u"color-scheme"_s || !m_answer.isValid()) {
            return QDBusVariant(QVariant());
        }
        return QDBusVariant(m_answer);
    }

private:
    QVariant m_answer;
};

namespace {

// A D-Bus daemon of the test's own, on which the fake portal answers from a thread of its own (the
// caller blocks on its call).
class PrivateBus
{
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
        if (daemon.isEmpty()) {
            return;
        }
        m_daemon.start(daemon, {u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--print-address=1"_s});
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10'000)) {
            return;
        }
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    ~PrivateBus()
    {
        if (m_portal) {
            QDBusConnection::disconnectFromBus(u"portal"_s);
            m_thread.quit();
            m_thread.wait();
        }
        QDBusConnection::disconnectFromBus(u"client"_s);
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    const QString &address() const { return m_address; }

    // Offers the portal's settings on the bus, answering with this value.
    bool offerPortal(const QVariant &answer)
    {
        m_portal = std::make_unique<FakePortalSettings>(answer);
        m_portal->moveToThread(&m_thread);
        m_thread.start();
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, u"portal"_s);
        return bus.registerObject(u"/org/freedesktop/portal/desktop"_s, m_portal.get(),
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(u"org.freedesktop.portal.Desktop"_s);
    }

    QDBusConnection client() const { return QDBusConnection::connectToBus(m_address, u"client"_s); }

private:
    QProcess m_daemon;
    QString m_address;
    QThread m_thread;
    std::unique_ptr<FakePortalSettings> m_portal;
};

struct PortalCase
{
    const char *name;
    QVariant answer; // invalid: no portal on the bus
    ColorScheme expected;
};

} // namespace

TEST(ColorSchemePortal, TheDesktopsPreferenceIsReadFromThePortal)
{
    const auto inVariant = [](uint value) {
        return QVariant::fromValue(QDBusVariant(QVariant(value)));
    };
    const PortalCase cases[] = {
        {"prefers dark", QVariant(1u), ColorScheme::Dark},
        {"prefers dark, wrapped once more as older portals do", inVariant(1u), ColorScheme::Dark},
        {"prefers light", QVariant(2u), ColorScheme::Light},
        {"no preference", QVariant(0u), ColorScheme::Desktop},
        {"a value no portal sends", QVariant(7u), ColorScheme::Desktop},
        {"a value of another type", QVariant(u"dark"_s), ColorScheme::Desktop},
        {"no portal on the bus", QVariant(), ColorScheme::Desktop},
    };
    for (const PortalCase &c : cases) {
        SCOPED_TRACE(c.name);
        PrivateBus bus;
        if (bus.address().isEmpty()) {
            GTEST_SKIP() << "dbus-daemon could not be started";
        }
        if (c.answer.isValid()) {
            ASSERT_TRUE(bus.offerPortal(c.answer));
        }
        const QDBusConnection client = bus.client();
        ASSERT_TRUE(client.isConnected()) << client.lastError().message().toStdString();
        EXPECT_EQ(portalColorScheme(client), c.expected);
    }
    EXPECT_EQ(portalColorScheme(QDBusConnection(u"not connected"_s)), ColorScheme::Desktop);
}

// The window's start-up: a light platform palette, a desktop that prefers dark.
TEST(ColorSchemePortal, ADesktopThatPrefersDarkGetsTheDarkPalette)
{
    PrivateBus bus;
    if (bus.address().isEmpty()) {
        GTEST_SKIP() << "dbus-daemon could not be started";
    }
    ASSERT_TRUE(bus.offerPortal(QVariant(1u)));
    // The session bus is the private one; nothing in this test process has used the session bus yet.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    const QPalette before = QApplication::palette();
    ASSERT_FALSE(isDarkPalette(before));
    applyColorScheme(ColorScheme::Desktop);
    EXPECT_TRUE(isDarkPalette(QApplication::palette()));
    applyColorScheme(ColorScheme::Light);
    EXPECT_FALSE(isDarkPalette(QApplication::palette()));
    QApplication::setPalette(before);
}

} // namespace quorvel::test

#include "ColorSchemePortalTest.moc"
