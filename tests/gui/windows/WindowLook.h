#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace quorvel::test {

// The scale a child process of this test program runs at; empty in the parent.
inline QByteArray scaleOfThisProcess()
{
    return qgetenv("QT_SCALE_FACTOR");
}

// A label or button shows its whole text and picture: it has the room its size hint asks for (a
// wrapping label: the height its text needs at its width) and lies inside its parent.
inline void expectWhole(const QWidget &widget)
{
    SCOPED_TRACE(widget.objectName().toStdString());
    const auto *label = qobject_cast<const QLabel *>(&widget);
    const auto *button = qobject_cast<const QAbstractButton *>(&widget);
    if (button && button->text().isEmpty()) {
        // A picture button (the popup's close button) keeps its own size; its picture fits.
        EXPECT_GE(widget.width(), button->iconSize().width());
        EXPECT_GE(widget.height(), button->iconSize().height());
    } else if (label && label->wordWrap()) {
        EXPECT_GE(label->width(), label->minimumSizeHint().width());
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    } else {
        EXPECT_GE(widget.width(), widget.sizeHint().width());
        EXPECT_GE(widget.height(), widget.sizeHint().height());
    }
    if (const QWidget *parent = widget.parentWidget()) {
        EXPECT_TRUE(parent->rect().contains(widget.geometry())) << "cut by its parent";
    }
}

// Every visible label and button of a window shows its whole text; returns how many were seen.
inline int expectEveryTextWhole(const QWidget &window)
{
    int seen = 0;
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        if ((qobject_cast<const QLabel *>(widget) || qobject_cast<const QAbstractButton *>(widget)) &&
            widget->isVisible()) {
            expectWhole(*widget);
            ++seen;
        }
    }
    return seen;
}

// Runs tests of this program again in a process at twice the scale (the scale is fixed when a
// program starts) and expects all of them to pass there.
inline void expectPassAtTwiceTheScale(const QString &filter, int count)
{
    QProcess again;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    again.setProcessEnvironment(environment);
    again.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    ASSERT_TRUE(again.waitForStarted());
    ASSERT_TRUE(again.waitForFinished(120'000));
    const QString out = QString::fromLocal8Bit(again.readAllStandardOutput());
    EXPECT_EQ(again.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] %1 test").arg(count))) << out.toStdString();
}

} // namespace quorvel::test
