/*
 * Asks for a compressor and a quality and hands them back as one CompressorChoice. Ask builds the
 * dialog, fills it through SetChoice, places it beside the window to keep in sight, runs it and
 * reads the widgets back through Choice. The widgets hold the only copy of the choice, so
 * SetChoice and Choice must stay mirror images of each other.
 */
#include "camtool/CompressorDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include "camtool/PlaceBeside.h"

namespace {

constexpr int kGapPixels = 12;  // leaves room for a window manager's border

ScreenRect ToScreenRect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace

CompressorDialog::CompressorDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("CompressorDialog");
    setWindowTitle("Video Compression");
    m_fullFrames = new QRadioButton("Full Frames (Uncompressed)", this);
    m_fullFrames->setObjectName("fullFrames");
    m_motionJpeg = new QRadioButton("Motion JPEG", this);
    m_motionJpeg->setObjectName("motionJpeg");
    m_quality = new QSpinBox(this);
    m_quality->setObjectName("quality");
    m_quality->setRange(1, 100);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* qualityRow = new QFormLayout;
    qualityRow->addRow("Compression &Quality:", m_quality);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Compressor:", this));
    layout->addWidget(m_fullFrames);
    layout->addWidget(m_motionJpeg);
    layout->addLayout(qualityRow);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_motionJpeg, &QRadioButton::toggled, this, [this] { UpdateQualityEnabled(); });

    // Last, because it needs the widgets to exist; it also gives the quality box its first enabled
    // state.
    SetChoice(CompressorChoice{});
}

void CompressorDialog::SetChoice(const CompressorChoice& choice) {
    const bool jpeg = choice.kind == CompressorChoice::Kind::MotionJpeg;
    // Radio buttons with the same parent exclude each other, so checking one clears the other,
    // whichever was set before.
    m_fullFrames->setChecked(!jpeg);
    m_motionJpeg->setChecked(jpeg);
    m_quality->setValue(choice.quality);
    // toggled fires only when the state changes, so setting the same kind again would not refresh
    // the quality box without this call.
    UpdateQualityEnabled();
}

CompressorChoice CompressorDialog::Choice() const {
    CompressorChoice choice;
    choice.kind = m_motionJpeg->isChecked() ? CompressorChoice::Kind::MotionJpeg
                                            : CompressorChoice::Kind::FullFrames;
    // The quality is returned for full frames too, so a disabled box still keeps its number for
    // the next time.
    choice.quality = m_quality->value();
    return choice;
}

std::optional<CompressorChoice> CompressorDialog::Ask(QWidget* parent,
                                                      const CompressorChoice& initial,
                                                      const QWidget* keepVisible,
                                                      const std::function<void()>& accepted) {
    CompressorDialog dialog(parent);
    dialog.SetChoice(initial);
    if (keepVisible != nullptr && keepVisible->isVisible()) {
        dialog.MoveBeside(*keepVisible);
    }
    if (accepted) {
        // The signal is emitted before exec returns, so the callback has already run when Ask
        // reads the choice.
        connect(&dialog, &QDialog::accepted, &dialog, accepted);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Choice();
}

void CompressorDialog::MoveBeside(const QWidget& other) {
    // The dialog has not been shown yet; without this its width and height would not reflect the
    // layout.
    adjustSize();
    const QRect area = other.screen()->availableGeometry();
    const ScreenRect place = PlaceBeside(ToScreenRect(other.frameGeometry()), width(), height(),
                                         ToScreenRect(area), kGapPixels);
    // Beside, not over: the status window's figures stay in sight while the user chooses.
    move(place.x, place.y);
}

void CompressorDialog::UpdateQualityEnabled() {
    m_quality->setEnabled(m_motionJpeg->isChecked());
}
