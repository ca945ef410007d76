import QtQuick
import QtQuick.Layouts
import Lumora

// Sign in with e-mail and password; an unverified account continues to the code page.
AuthScaffold {
    id: page
    objectName: "loginScreen"
    title: qsTr("auth.welcome")
    subtitle: qsTr("auth.sign_in_to_continue")
    firstField: email

    function submit() {
        const valid = [email.validate(), password.validate()]
        if (valid.includes(false) || form.busy)
            return
        form.login(email.text, password.text)
    }

    AuthFormState {
        id: form
        onFinished: (outcome) => {
            if (outcome.ok)
                Navigator.pop()
            else if (outcome.needsCode)
                Navigator.replace(Routes.verify, { email: outcome.email !== undefined ? outcome.email : email.text.trim() })
            else
                Messages.showAuthError(outcome.message)
        }
    }

    BlockedBanner { }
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
    AuthField {
        id: password
        objectName: "passwordField"
        label: qsTr("auth.password")
        iconName: "lock"
        obscure: true
        leftToRight: true
        rule: (text) => form.requiredError(text)
        onAccepted: page.submit()
    }
    TextButton {
        objectName: "forgotLink"
        Layout.alignment: Qt.AlignRight
        Layout.topMargin: -8
        text: qsTr("auth.forgot_password")
        color: AppTheme.palette.textMuted
        onClicked: Navigator.open(Routes.forgotPassword)
    }
    AuthButton {
        objectName: "submitButton"
        Layout.fillWidth: true
        text: qsTr("auth.sign_in")
        busy: form.busy
        onClicked: page.submit()
    }
    SwitchLink {
        objectName: "registerLink"
        question: qsTr("auth.no_account")
        answer: qsTr("auth.sign_up")
        onClicked: Navigator.replace(Routes.registration)
    }
}
