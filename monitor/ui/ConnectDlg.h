#pragma once
// The connection dialog: the robot's address, the camera format, the audio option and the
// polling interval, validated field by field when the user presses "Connect...".

#include <QDialog>

#include <array>

#include "picture/PictureKind.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

class CConnectDlg : public QDialog {
    Q_OBJECT
public:
    explicit CConnectDlg(QWidget* parent = nullptr);

    // The dialog's data; the controls show it after LoadControls.
    std::array<int, 4> m_address{};
    int m_audio = 0;  // check state, 0 or 1
    PictureKind m_codec = PictureKind::Yuv10;
    int m_pollInterval = 200;  // ms

    // Data to controls.
    void LoadControls();
    // Controls to data, in the order address 1-4, audio, codec, polling; the first bad field
    // shows its prompt, takes the focus and stops the exchange.
    [[nodiscard]] bool SaveControls();

    void accept() override;

    [[nodiscard]] QLineEdit* AddressEdit(int index) const {
        return m_addressEdits[static_cast<std::size_t>(index)];
    }
    [[nodiscard]] QLineEdit* PollingEdit() const { return m_pollingEdit; }
    [[nodiscard]] QCheckBox* AudioBox() const { return m_audioBox; }
    [[nodiscard]] QRadioButton* CodecButton(int index) const {
        return index == 0 ? m_yuvButton : m_jpegButton;
    }

private:
    void CreateControls();

    std::array<QLineEdit*, 4> m_addressEdits{};
    QRadioButton* m_yuvButton = nullptr;
    QRadioButton* m_jpegButton = nullptr;
    QCheckBox* m_audioBox = nullptr;
    QLineEdit* m_pollingEdit = nullptr;
};
