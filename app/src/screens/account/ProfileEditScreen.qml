import QtQuick
import QtQuick.Layouts
import Lumora
import "../auth"

// Name, phone and an optional password change. What the user types is kept even if the record changes meanwhile.
AuthScaffold {
    id: page
    objectName: "profileEditScreen"
    barTitle: qsTr("profile.edit")
    wordmark: false
    firstField: name

    function submit() {
        const valid = [name.validate(), phone.validate(), current.validate(), password.validate(),
                       confirmation.validate()]
        if (valid.includes(false) || form.busy)
            return
        form.updateProfile(name.text, phone.text, current.text, password.text, confirmation.text)
    }

    Component.onCompleted: {
        const user = AuthProvider.user
        if (user !== undefined) {
            name.text = user.name
            phone.text = user.phone !== undefined ? user.phone : ""
            email.text = user.email
        }
    }

    AuthFormState {
        id: form
        onFinished: (outcome) => {
            if (outcome.ok) {
                Messages.showAuthInfo(qsTr("profile.updated"))
                Navigator.pop()
            } else {
                Messages.showAuthError(outcome.message)
            }
        }
    }

    AuthField {
        id: name
        objectName: "nameField"
        label: qsTr("auth.name")
        iconName: "person"
        rule: (text) => form.requiredError(text)
        onAccepted: page.submit()
    }
    AuthField {
        id: phone
        objectName: "phoneField"
        label: qsTr("auth.phone")
        iconName: "phone"
        leftToRight: true
        input.inputMethodHints: Qt.ImhDialableCharactersOnly
        rule: (text) => form.phoneError(text)
        onAccepted: page.submit()
    }
    AuthField {
        id: email
        objectName: "emailField"
        label: qsTr("auth.email")
        iconName: "mail"
        leftToRight: true
        readOnly: true
        helperText: qsTr("profile.email_readonly")
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 10
        Layout.bottomMargin: -2
        height: 1
        color: AppTheme.palette.divider
    }
    AuthField {
        id: current
        objectName: "currentPasswordField"
        label: qsTr("profile.current_password")
        iconName: "lock"
        obscure: true
        leftToRight: true
        rule: (text) => form.currentPasswordError(text, password.text)
        onAccepted: page.submit()
    }
    AuthField {
        id: password
        objectName: "newPasswordField"
        label: qsTr("profile.new_password_optional")
        iconName: "lock_reset"
        obscure: true
        leftToRight: true
        rule: (text) => form.optionalPasswordError(text)
        onAccepted: page.submit()
    }
    AuthField {
        id: confirmation
        objectName: "confirmationField"
        label: qsTr("auth.confirm_password")
        iconName: "lock"
        obscure: true
        leftToRight: true
        rule: (text) => form.confirmationError(text, password.text)
        onAccepted: page.submit()
    }
    AuthButton {
        objectName: "saveButton"
        Layout.fillWidth: true
        Layout.topMargin: 14
        text: qsTr("profile.save_changes")
        busy: form.busy
        onClicked: page.submit()
    }
}
