#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace backend_request {
struct Answer;
}

// The fixed catalogue of motion-graphics templates.
struct MotionGraphicsTemplate {
    QString id;
    QString title;
    int defaultSeconds = 4;

    // The six templates, in the order they are offered.
    static const QList<MotionGraphicsTemplate> &all();
    // The label of a template; an id outside the catalogue is its own label.
    static QString label(const QString &id);
};

// A render job as the backend answers it.
struct MotionGraphicsJob {
    QString jobId;
    QString status = QStringLiteral("queued");
    std::optional<QString> resultUrl;
    std::optional<QString> error;

    bool isDone() const { return status == QStringLiteral("done"); }
    bool isFailed() const { return status == QStringLiteral("failed"); }

    // Raises AppError when a member is present with a value that is not text; null is absent.
    static MotionGraphicsJob fromJson(const QJsonObject &json);
};

// The texts of the form that feed the templates, trimmed before they are used.
struct MotionGraphicsFields {
    QString headline;
    QString subtext;
    QString name;
    QString title;
    QString value;
    QString label;
    QString tagline;
    QString ctaText;
    QString handle;
    QString taglines;
};

// The form's logic, apart from its widgets.
namespace motion_graphics {

// 3 s for "intro-bumper", 6 s for "brand-showcase-loop", 5 s for "lower-third", 4 s otherwise.
int defaultDurationFor(const QString &templateId);
// An optional sign and decimal digits, or a 0x hexadecimal number, within the signed 64-bit range.
std::optional<qint64> readWholeNumber(const QString &text);
// Whether Generate may run: a brand colour and the template's required texts.
bool formValid(const QString &templateId, const MotionGraphicsFields &fields, const QString &brandColor);
// The render's props: brandColor, logoUrl, durationInSeconds, then the template's own keys.
QJsonObject buildProps(const QString &templateId, const MotionGraphicsFields &fields, const QString &brandColor,
                       const QString &logoUrl, double durationSeconds);
// The split, trimmed, non-empty lines of the taglines text.
QStringList taglinesOf(const QString &text);

} // namespace motion_graphics

// The motion-graphics render client. Holds no state.
class MotionGraphicsApiService final {
public:
    MotionGraphicsApiService() = delete;

    static QCoro::Task<MotionGraphicsJob> startRender(QString templateId, QString workspaceId, QJsonObject props);
    static QCoro::Task<MotionGraphicsJob> pollStatus(QString jobId);

    // Passes a 2xx answer; otherwise logs and raises its detail, or its status code.
    static void _check(const backend_request::Answer &answer, const QString &operation);
};
