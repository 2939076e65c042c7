/*
 * Draws the small widgets that accompany generated text: copy buttons, the remix bar and the
 * platform limit counter. Each test builds one column of captioned samples inside a builder and
 * lets gallery::render draw it. The fixture gives every test empty preferences in a temporary
 * directory and resets the theme and the error boundary.
 */
#include "Services/Storage/preferences.h"
#include "Theme/style.h"
#include "Theme/theme_controller.h"
#include "UI/Feedback/app_error_boundary.h"
#include "UI/Feedback/v_toast.h"
#include "Widgets/content_remix_bar.h"
#include "Widgets/copy_as_button.h"
#include "Widgets/platform_limit_counter.h"
#include "support/gallery.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

using gallery::caption;

class ResultTextGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reopening comes first, so that clear() empties the store in the temporary directory and
        // not the one that was open before.
        Preferences::instance().reopen(dir.filePath(u"preferences.ini"_s));
        Preferences::instance().clear();
        ThemeController::instance().resetForTesting();
        app_error_boundary::resetForTesting();
    }
    // Takes down a toast that a test may have left up, so it does not reach the next one.
    void TearDown() override { VToast::_dismiss(); }
    QTemporaryDir dir;
};

TEST_F(ResultTextGallery, CopyAndRemix)
{
    gallery::expectWritten(gallery::render(u"result-text-copy-remix"_s, [] {
        auto *root = new QWidget;
        auto *layout = new QVBoxLayout(root);
        layout->setSpacing(12);
        layout->addWidget(caption(u"Copy buttons"_s));
        auto *row = new QHBoxLayout;
        row->addWidget(new CopyAsButton(u"Text"_s));
        auto *copied = new CopyAsButton(u"Text"_s);
        // Set before the copy, so the 60000 ms, one minute, already apply when performCopy runs
        // and the copied look lasts until the picture is taken.
        copied->setCopiedDurationMs(60000);
        copied->performCopy(CopyFormat::linkedin);
        row->addWidget(copied);
        row->addWidget(new CopyImageButton(QByteArray("png")));
        row->addStretch();
        layout->addLayout(row);
        layout->addWidget(caption(u"Remix bar"_s));
        layout->addWidget(new ContentRemixBar(u"A generated hook."_s, [](const QString &) {}));
        return root;
    }));
}

TEST_F(ResultTextGallery, LimitCounters)
{
    gallery::expectWritten(gallery::render(u"result-text-limit-counters"_s, [] {
        auto *root = new QWidget;
        auto *layout = new QVBoxLayout(root);
        layout->setSpacing(10);
        // Measured against X's 280 characters, 120 leaves 160, 265 leaves 15 and 300 is 20 over,
        // which gives one sample for each caption.
        const std::pair<QString, int> lengths[] = {{u"Normal"_s, 120}, {u"Near the limit"_s, 265}, {u"Over the limit"_s, 300}};
        for (const auto &[title, length] : lengths) {
            layout->addWidget(caption(title));
            auto *editor = new QPlainTextEdit(QString(length, u'a'));
            editor->setFixedHeight(60);
            layout->addWidget(editor);
            // The counter is handed the editor itself, not a number, so the length has to come
            // from the editor's text.
            layout->addWidget(new PlatformLimitCounter(editor, SocialPlatformLimit::twitter));
        }
        return root;
    }));
}

} // namespace
