import QtQuick
import QtQuick.Layouts
import Lumora

// The six-digit code sent to the address; the sixth digit submits by itself.
AuthScaffold {
    id: page
    objectName: "verifyScreen"
    required property string email
    title: qsTr("auth.verify_title")
    // The address keeps its own direction inside a Persian sentence.
    subtitle: L10n.format(qsTr("auth.verify_subtitle"), { email: "\u2066" + page.email + "\u2069" })
    firstField: code

    function submit() {
        if (form.busy)
            return
        form.verify(code.text, page.email)
    }

    AuthFormState {
        id: form
        onFinished: (outcome) => {
            if (outcome.ok)
                Navigator.popToRoot()
            else
                Messages.showAuthError(outcome.message)
        }
        onResent: (outcome) => Messages.showAuthInfo(outcome.ok ? qsTr("auth.resend_code") : outcome.message)
    }

    AuthField {
        id: code
        objectName: "codeField"
        placeholder: "••••••"
        leftToRight: true
        centered: true
        fontSize: 30
        letterSpacing: 14
        maximumLength: 6
        input.inputMethodHints: Qt.ImhDigitsOnly
        onEdited: {
            const digits = form.codeDigits(code.text)
            if (digits !== code.text)
                code.text = digits
            if (digits.length === 6)
                page.submit()
        }
        onAccepted: page.submit()
    }
    AuthButton {
        objectName: "submitButton"
        Layout.fillWidth: true
        Layout.topMargin: 10
        text: qsTr("auth.verify")
        busy: form.busy
        onClicked: page.submit()
    }
    TextButton {
        objectName: "resendButton"
        Layout.alignment: Qt.AlignHCenter
        text: qsTr("auth.resend_code")
        color: AppTheme.palette.textMuted
        onClicked: form.resend(page.email)
    }
}
