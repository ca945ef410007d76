import QtQuick
import QtQuick.Layouts
import Lumora

// The code from the e-mail and a new password; back to the shell, signed out, when it is done.
AuthScaffold {
    id: page
    objectName: "resetPasswordScreen"
    required property string email
    title: qsTr("auth.reset_title")
    subtitle: L10n.format(qsTr("auth.reset_subtitle"), { email: "\u2066" + page.email + "\u2069" })
    firstField: code

    function submit() {
        const valid = [code.validate(), password.validate(), confirmation.validate()]
        if (valid.includes(false) || form.busy)
            return
        form.resetPassword(code.text, page.email, password.text, confirmation.text)
    }

    AuthFormState {
        id: form
        onFinished: (outcome) => {
            if (outcome.ok) {
                Messages.showAuthInfo(qsTr("auth.reset_done"))
                Navigator.popToRoot()
            } else {
                Messages.showAuthError(outcome.message)
            }
        }
    }

    AuthField {
        id: code
        objectName: "codeField"
        label: qsTr("auth.code")
        leftToRight: true
        centered: true
        fontSize: 24
        letterSpacing: 10
        maximumLength: 6
        input.inputMethodHints: Qt.ImhDigitsOnly
        rule: (text) => form.codeError(text)
        onEdited: {
            const digits = form.codeDigits(code.text)
            if (digits !== code.text)
                code.text = digits
        }
        onAccepted: page.submit()
    }
    AuthField {
        id: password
        objectName: "passwordField"
        label: qsTr("auth.new_password")
        iconName: "lock_reset"
        obscure: true
        leftToRight: true
        rule: (text) => form.passwordError(text)
        onAccepted: page.submit()
    }
    AuthField {
        id: confirmation
        objectName: "confirmationField"
        label: qsTr("auth.confirm_password")
        iconName: "lock"
        obscure: true
        leftToRight: true
        rule: (text) => form.matchError(text, password.text)
        onAccepted: page.submit()
    }
    AuthButton {
        objectName: "submitButton"
        Layout.fillWidth: true
        Layout.topMargin: 10
        text: qsTr("auth.reset_password")
        busy: form.busy
        onClicked: page.submit()
    }
}
