#pragma once

#include "Publishing/platform_publisher_frame.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ProgressSpinner;

// Writes one Reddit submission, a text post or a link post, for a subreddit, and posts it at once
// or schedules it on the user's connected account.
class RedditSchedulerPage final : public PlatformPublisherFrame {
    Q_OBJECT
public:
    struct Prefill {
        std::optional<QString> url;
        std::optional<QString> title;
    };
    RedditSchedulerPage(std::optional<Workspace> workspace, std::optional<SocialPost> post = std::nullopt,
                        Prefill prefill = Prefill(), QWidget *parent = nullptr);

    bool isLinkPost() const { return _isLink; }
    void setLinkPost(bool link);
    // What the record stores as the post's text: the link of a link post, else the body.
    QString submissionText() const;

    bool _validate();
    QCoro::Task<> _publishNow();
    QCoro::Task<> _schedulePost();

protected:
    QJsonObject editBody() const override;
    // What the post's record keeps of the fields besides its text.
    QJsonObject platformData() const;
    void refreshControls() override;

private:
    QCoro::Task<> send(bool scheduling);

    QLineEdit *_subreddit = nullptr;
    QLineEdit *_title = nullptr;
    QLabel *_titleCount = nullptr;
    QCheckBox *_linkSwitch = nullptr;
    QLineEdit *_url = nullptr;
    QPlainTextEdit *_body = nullptr;
    QPushButton *_postButton = nullptr;
    ProgressSpinner *_postSpinner = nullptr;
    QPushButton *_scheduleButton = nullptr;
    bool _isLink = false;
};
