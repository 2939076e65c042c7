#pragma once

#include <QCoroTask>
#include <QString>

// Sends the user's written feedback. Takes its token itself and accepts 200 and 201.
class FeedbackService {
public:
    FeedbackService() = delete;

    // category: "general", "bug" or "feature_request".
    static QCoro::Task<> submitFeedback(QString category, QString message);
};
