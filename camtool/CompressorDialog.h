#pragma once
// The choice of video compressor for a recording: full frames or Motion JPEG with a quality.
// Cancel means no recording.

#include <QDialog>

#include <optional>

#include "avi/FrameCompressor.h"

class QRadioButton;
class QSpinBox;

class CompressorDialog : public QDialog {
public:
    explicit CompressorDialog(QWidget* parent = nullptr);

    void SetChoice(const CompressorChoice& choice);
    [[nodiscard]] CompressorChoice Choice() const;

    // Runs the dialog modally; nullopt when it was cancelled.
    [[nodiscard]] static std::optional<CompressorChoice> Ask(QWidget* parent,
                                                             const CompressorChoice& initial);

private:
    void UpdateQualityEnabled();

    QRadioButton* m_fullFrames = nullptr;
    QRadioButton* m_motionJpeg = nullptr;
    QSpinBox* m_quality = nullptr;
};
