#pragma once

#include "Models/editor_records.h"
#include "SimpleEditor/simple_editor_logic.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// The clip editor's sheets and dialogs. Each completes with what the user chose, or none when
// it was dismissed.
namespace simple_editor_dialogs {

enum class AddSource { device, sample, link };
// "Add Clip to Timeline": from the device, a stock sample or a typed link.
QCoro::Task<std::optional<AddSource>> askAddClipSource(QWidget *context);
// One video or picture file through the system's picker.
QCoro::Task<std::optional<QString>> pickMediaFile();
// "Select a Sample Clip".
QCoro::Task<std::optional<simple_editor::StockSample>> askSample(QWidget *context);
// "Enter Video URL": a trimmed https link; stays open while the text is blank or not a link.
QCoro::Task<std::optional<QString>> askLink(QWidget *context);
// "Rename Project": a trimmed, non-blank title.
QCoro::Task<std::optional<QString>> askTitle(QWidget *context, QString current);

// What the overlay sheet ended with: a caption to set, or none to remove the caption.
struct OverlayEdit {
    std::optional<TextOverlay> overlay;
};
QCoro::Task<std::optional<OverlayEdit>> askOverlay(QWidget *context, simple_editor::OverlayDraft draft);

// "Render Complete!"; true when the user chose to post the video.
QCoro::Task<bool> showRenderDone(QWidget *context, QString resultUrl);

} // namespace simple_editor_dialogs
