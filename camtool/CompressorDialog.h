#pragma once
// The choice of video compressor for a recording: full frames or Motion JPEG with a quality.
// Cancel means no recording.

#include <QDialog>

#include <functional>
#include <optional>

#include "avi/FrameCompressor.h"

class QRadioButton;
class QSpinBox;

class CompressorDialog : public QDialog {
public:
    explicit CompressorDialog(QWidget* parent = nullptr);

    void SetChoice(const CompressorChoice& choice);
    [[nodiscard]] CompressorChoice Choice() const;

    // Runs the dialog modally; nullopt when it was cancelled. It opens beside `keepVisible`
    // when given. `accepted` runs as OK is chosen, before any input that follows is handled.
    [[nodiscard]] static std::optional<CompressorChoice> Ask(
        QWidget* parent, const CompressorChoice& initial, const QWidget* keepVisible = nullptr,
        const std::function<void()>& accepted = {});

private:
    void UpdateQualityEnabled();
    // On the same screen as `other`, where it leaves `other` uncovered if there is room.
    void MoveBeside(const QWidget& other);

    QRadioButton* m_fullFrames = nullptr;
    QRadioButton* m_motionJpeg = nullptr;
    QSpinBox* m_quality = nullptr;
};
