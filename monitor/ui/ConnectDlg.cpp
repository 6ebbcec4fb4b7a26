/*
 * Lets the user edit the robot's address and the link's settings, with the data held apart from
 * the widgets. The caller sets the public fields, calls LoadControls, runs the dialog and reads
 * the fields back once it is accepted. The Connect button leads to accept, which closes the dialog
 * only when SaveControls finds the input valid.
 */
#include "monitor/ui/ConnectDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "monitor/core/KorvalisOptions.h"
#include "monitor/ui/DialogFont.h"
#include "monitor/ui/IntegerField.h"
#include "platform/AddressBoxes.h"
#include "platform/DialogGroupBox.h"
#include "platform/DialogLayout.h"
#include "platform/MessageBox.h"

namespace {

// The boxes are 23 units wide and start 23 apart, so that they touch: 58 + 23 = 81.
constexpr int kAddressEditX[4] = {58, 81, 104, 127};  // dialog units

}  // namespace

CConnectDlg::CConnectDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Enter AIBO's IP Address"));
    setFont(DialogFont());
    SizeInDialogUnits(this, 155, 123);
    CreateControls();
}

// Qt's default tab order is the order of creation, so moving a control in this function also moves
// it for the keyboard.
void CConnectDlg::CreateControls() {
    auto* addressLabel = new QLabel(QStringLiteral("IP Address:"), this);
    PlaceInDialogUnits(addressLabel, this, 9, 10, 37, 8);
    for (std::size_t i = 0; i < 4; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("addressBox%1").arg(i));
        PlaceInDialogUnits(edit, this, kAddressEditX[i], 7, 23, 14);
        m_addressEdits[i] = edit;
    }
    // Takes the whole array, so it has to wait until the loop has filled all four entries.
    LinkAddressBoxes(m_addressEdits);

    auto* codecGroup = new CDialogGroupBox(QStringLiteral("Video Codec"), this);
    codecGroup->setObjectName(QStringLiteral("codecGroup"));
    PlaceInDialogUnits(codecGroup, this, 37, 26, 105, 21);
    m_yuvButton = new QRadioButton(QStringLiteral("YUV10"), this);
    m_yuvButton->setObjectName(QStringLiteral("yuvRadio"));
    PlaceInDialogUnits(m_yuvButton, this, 46, 35, 39, 10);
    m_jpegButton = new QRadioButton(QStringLiteral("JPEG"), this);
    m_jpegButton->setObjectName(QStringLiteral("jpegRadio"));
    PlaceInDialogUnits(m_jpegButton, this, 86, 35, 34, 10);
    // A button group is exclusive by default: checking one codec clears the other. The ids 0 and 1
    // match the index that CodecButton takes.
    auto* codecButtons = new QButtonGroup(this);
    codecButtons->addButton(m_yuvButton, 0);
    codecButtons->addButton(m_jpegButton, 1);

    m_audioBox = new QCheckBox(QStringLiteral("Audio Enabled (Spy Microphone)"), this);
    m_audioBox->setObjectName(QStringLiteral("audioCheck"));
    PlaceInDialogUnits(m_audioBox, this, 12, 50, 119, 10);

    auto* pollingLabel = new QLabel(QStringLiteral("Polling (ms):"), this);
    PlaceInDialogUnits(pollingLabel, this, 26, 67, 38, 8);
    m_pollingEdit = new QLineEdit(this);
    m_pollingEdit->setObjectName(QStringLiteral("pollInterval"));
    PlaceInDialogUnits(m_pollingEdit, this, 72, 65, 36, 12);

    auto* connectButton = new QPushButton(QStringLiteral("Connect..."), this);
    connectButton->setObjectName(QStringLiteral("connectButton"));
    // Enter in a text box presses this button, so it goes through the same validation as a click.
    connectButton->setDefault(true);
    PlaceInDialogUnits(connectButton, this, 52, 86, 50, 14);

    auto* etchedFrame = new QFrame(this);
    etchedFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    PlaceInDialogUnits(etchedFrame, this, 15, 105, 127, 15);
    auto* versionLabel = new QLabel(QStringLiteral("Tessrel 2.52 .03 (variable polling)"), this);
    PlaceInDialogUnits(versionLabel, this, 21, 109, 120, 8);

    connect(connectButton, &QPushButton::clicked, this, &CConnectDlg::accept);
}

// The constructor does not call this; the caller must, after setting the fields. Until then the
// text boxes are empty and neither codec is checked.
void CConnectDlg::LoadControls() {
    for (std::size_t i = 0; i < 4; ++i) {
        m_addressEdits[i]->setText(QString::number(m_address[i]));
    }
    m_audioBox->setChecked(m_audio != 0);
    (m_codec == PictureKind::Jpeg ? m_jpegButton : m_yuvButton)->setChecked(true);
    m_pollingEdit->setText(QString::number(m_pollInterval));
}

// Collects the values in locals and assigns the members only at the end, so a bad polling interval
// after four good address boxes leaves all the old data in place.
bool CConnectDlg::SaveControls() {
    std::array<int, 4> address{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto value = ParseIntegerField(m_addressEdits[i]->text().toStdString());
        // An empty box gives no value, and 256 or -1 parses but is out of range; they all get the
        // same prompt. CKorvaDoc relies on this range when it narrows the parts to bytes.
        if (!value || *value < 0 || *value > 255) {
            ShowMessage(QStringLiteral("Please enter an integer between 0 and 255."),
                        MessageButtons::Ok, this);
            m_addressEdits[i]->setFocus();
            // Selecting the refused text lets the next keystroke replace it.
            m_addressEdits[i]->selectAll();
            return false;
        }
        address[i] = *value;
    }
    const int audio = m_audioBox->isChecked() ? 1 : 0;
    const PictureKind codec = m_jpegButton->isChecked() ? PictureKind::Jpeg : PictureKind::Yuv10;
    const auto interval = ParseIntegerField(m_pollingEdit->text().toStdString());
    // Text that is no integer is told apart from a number out of range, which gets the prompt with
    // the limits below. Both limits are themselves allowed.
    if (!interval) {
        ShowMessage(QStringLiteral("Please enter an integer."), MessageButtons::Ok, this);
        m_pollingEdit->setFocus();
        return false;
    }
    if (*interval < kPollMinMs || *interval > kPollMaxMs) {
        ShowMessage(QStringLiteral("Please enter an integer between %1 and %2.")
                        .arg(kPollMinMs)
                        .arg(kPollMaxMs),
                    MessageButtons::Ok, this);
        m_pollingEdit->setFocus();
        m_pollingEdit->selectAll();
        return false;
    }
    m_address = address;
    m_audio = audio;
    m_codec = codec;
    m_pollInterval = *interval;
    return true;
}

// Without the call to the base class the dialog stays open, with the focus on the refused field.
void CConnectDlg::accept() {
    if (SaveControls()) {
        QDialog::accept();
    }
}
