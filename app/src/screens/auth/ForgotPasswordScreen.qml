import QtQuick
import QtQuick.Layouts
import Lumora

// Asks for a reset code by e-mail, then continues to the reset page.
AuthScaffold {
    id: page
    objectName: "forgotPasswordScreen"
    title: qsTr("auth.forgot_title")
    subtitle: qsTr("auth.forgot_subtitle")
    firstField: email

    function submit() {
        if (!email.validate() || form.busy)
            return
        form.forgotPassword(email.text)
    }

    AuthFormState {
        id: form
        onFinished: (outcome) => {
            if (outcome.needsCode || outcome.ok)
                Navigator.replace(Routes.resetPassword, { email: outcome.email !== undefined ? outcome.email : email.text.trim() })
            else
                Messages.showAuthError(outcome.message)
        }
    }

    AuthField {
        id: email
        objectName: "emailField"
        label: qsTr("auth.email")
        iconName: "mail"
        leftToRight: true
        input.inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        rule: (text) => form.emailError(text)
        onAccepted: page.submit()
    }
    AuthButton {
        objectName: "submitButton"
        Layout.fillWidth: true
        Layout.topMargin: 10
        text: qsTr("auth.send_code")
        busy: form.busy
        onClicked: page.submit()
    }
}
