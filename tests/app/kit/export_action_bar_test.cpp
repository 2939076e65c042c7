/*
 * Tests the row of buttons that copies, downloads or shares a result. Share has two paths: with a
 * project id it opens a dialog through a replaceable hook, and without one it falls back to
 * copying. The fixture supplies a window for the bars and a fake file selector, so outcomes are
 * read from the clipboard, the snack bar, the hook and a file on disk. The last test checks how
 * the buttons wrap.
 */
#include "../ui/ui_test_fixture.h"
#include "Components/export_service.h"
#include "UI/Feedback/v_snack_bar.h"
#include "Widgets/export_action_bar.h"
#include "support/fake_facilities.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class ExportActionBarTest : public ui_testing::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        facilities = installFakeFacilities();
        screen = new QWidget;
        new QVBoxLayout(screen);
        showAndWait(screen, QSize(600, 300));
        // The clipboard belongs to the whole application, so text from an earlier test could
        // satisfy a check here.
        QApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        // The hook is static and its lambdas refer to a test's local variables, so it must not
        // outlive the test.
        ExportService::setPublicShareDialog({});
        delete screen;
        UiTest::TearDown();
    }
    ExportActionBar *place(std::optional<QString> projectId)
    {
        auto *bar = new ExportActionBar(u"The trend report"_s, u"trend_report.txt"_s, u"Trends"_s, projectId);
        // The layout hands the bar to the screen, which deletes it in TearDown.
        screen->layout()->addWidget(bar);
        bar->show();
        return bar;
    }
    QString snackText() const
    {
        VSnackBar *bar = currentVSnackBar(screen);
        return bar ? bar->message() : QString();
    }

    FakeFacilities facilities;
    QWidget *screen = nullptr;
};

TEST_F(ExportActionBarTest, ShareWithoutProjectCopiesAndOpensNoDialog)
{
    int dialogs = 0;
    ExportService::setPublicShareDialog([&](QWidget *, QString, QString) -> QCoro::Task<> {
        ++dialogs;
        co_return;
    });
    // A missing id and an empty one must both count as having no project.
    for (const std::optional<QString> &projectId : {std::optional<QString>(), std::optional<QString>(u""_s)}) {
        // Without this the second round would pass at once on the text copied by the first.
        QApplication::clipboard()->clear();
        ExportActionBar *bar = place(projectId);
        bar->button(u"Share"_s)->click();
        ASSERT_TRUE(waitUntil([&] { return QApplication::clipboard()->text() == u"The trend report"_s; }));
        EXPECT_EQ(snackText(), u"Copied to clipboard"_s);
    }
    EXPECT_EQ(dialogs, 0);
}

TEST_F(ExportActionBarTest, ShareWithProjectOpensThePreviewDialogAndCopiesNothing)
{
    QString opened;
    ExportService::setPublicShareDialog([&](QWidget *, QString id, QString name) -> QCoro::Task<> {
        // Joined into one string so that a single comparison covers both arguments and their
        // order.
        opened = id + u'|' + name;
        co_return;
    });
    place(u"p-7"_s)->button(u"Share"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, u"p-7|Trends"_s);
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
}

TEST_F(ExportActionBarTest, CopyAndDownloadUseTheResultAndTheFileName)
{
    ExportActionBar *bar = place(std::nullopt);
    bar->button(u"Copy"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return QApplication::clipboard()->text() == u"The trend report"_s; }));

    QTemporaryDir dir;
    // The fake's answer has to be ready before the click. The file is written to the chosen path,
    // while the bar's own file name is only the suggestion.
    facilities.fileSelector->saveAnswer = dir.filePath(u"out.txt"_s);
    bar->button(u"Download"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(dir.filePath(u"out.txt"_s)); }));
    ASSERT_FALSE(facilities.fileSelector->requests.isEmpty());
    EXPECT_EQ(facilities.fileSelector->requests.last().suggestedName, u"trend_report.txt"_s);
}

TEST_F(ExportActionBarTest, ButtonsWrapInANarrowSpace)
{
    ExportActionBar bar(u"r"_s, u"f.txt"_s, u"t"_s);
    const QStringList labels{u"Copy"_s, u"Download"_s, u"Share"_s};
    // The preferred width holds all three buttons side by side; the extra 20 is slack.
    const int oneLine = bar.sizeHint().width();
    bar.resize(oneLine + 20, bar.heightForWidth(oneLine + 20));
    bar.show();
    QApplication::processEvents();
    EXPECT_EQ(bar.button(u"Copy"_s)->y(), bar.button(u"Share"_s)->y());

    // Room for Download with 10 to spare, so each button needs a row of its own and the bar must
    // ask for more height.
    const int narrow = bar.button(u"Download"_s)->sizeHint().width() + 10;
    const int tall = bar.heightForWidth(narrow);
    EXPECT_GT(tall, bar.heightForWidth(oneLine + 20));
    bar.resize(narrow, tall);
    QApplication::processEvents();
    for (const QString &label : labels) {
        const QRect box = bar.button(label)->geometry();
        // QRect::right() is left plus width minus one: in a width of 100 the last column is 99.
        EXPECT_LE(box.right(), narrow - 1) << qPrintable(label);   // nothing is cut at the edge
        EXPECT_GE(box.width(), bar.button(label)->sizeHint().width()) << qPrintable(label);
    }
    EXPECT_GT(bar.button(u"Download"_s)->y(), bar.button(u"Copy"_s)->y());
    EXPECT_GT(bar.button(u"Share"_s)->y(), bar.button(u"Download"_s)->y());
}

} // namespace
