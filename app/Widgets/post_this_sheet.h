#pragma once

#include "Models/post_media_type.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// The "Post this" bottom sheet: picks the platforms that fit a result and hands it to the
// publisher screen of that platform.
namespace post_this_sheet {

struct PostThisInput {
    std::optional<QString> resultUrl = {};
    std::optional<QString> suggestedText = {};
    std::optional<QString> suggestedTitle = {};
    std::optional<QByteArray> imageBytes = {};
    std::optional<QString> imageFileName = {};
    std::optional<QString> imageMimeType = {};
};

// The tiles the sheet offers for a result, in order: "LinkedIn", "Reddit", "YouTube".
QStringList tilesFor(PostMediaType media, const PostThisInput &input);

// Completes when the sheet closes (and the chosen path has opened its publisher or ended).
QCoro::Task<> showPostThisSheet(QWidget *context, PostMediaType media, PostThisInput input = PostThisInput());

QCoro::Task<> _postToLinkedIn(QWidget *context, std::optional<QByteArray> imageBytes,
                              std::optional<QString> imageFileName, std::optional<QString> imageMimeType,
                              PostMediaType media, std::optional<QString> resultUrl,
                              std::optional<QString> suggestedText);
QCoro::Task<std::optional<QString>> _uploadForReddit(QWidget *context, QByteArray imageBytes,
                                                     std::optional<QString> imageFileName);

} // namespace post_this_sheet
