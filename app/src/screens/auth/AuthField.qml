import QtQuick
import QtQuick.Layouts
import Lumora

// One form input: a floating label, an icon at the start, an optional show/hide toggle for passwords, and the
// error text its rule gives when the form is submitted. E-mail, password and code fields read left to right in
// every language.
FocusScope {
    id: root
    property string label
    property string iconName
    property bool obscure: false
    property bool leftToRight: false
    property bool readOnly: false
    property string helperText
    property string placeholder
    // A function from the text to an error text ("" when it passes); checked only on submit.
    property var rule: null
    property string error: ""
    property alias text: input.text
    property alias input: input
    property alias maximumLength: input.maximumLength
    property alias validator: input.validator
    property int fontSize: 15
    property int letterSpacing: 0
    property bool centered: false
    property bool showPassword: false

    signal accepted()
    signal edited()

    function validate() {
        root.error = root.rule ? root.rule(input.text) : ""
        return root.error === ""
    }

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight
    activeFocusOnTab: !readOnly

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right }
        spacing: 4

        Rectangle {
            id: frame
            Layout.fillWidth: true
            implicitHeight: Math.max(56, input.implicitHeight + 30)
            radius: AppTheme.current.inputRadius
            color: AppTheme.current.inputFill
            opacity: root.readOnly ? 0.7 : 1
            border.width: input.activeFocus ? AppTheme.current.inputFocusedBorderWidth
                                            : root.error !== "" ? 1 : 0
            border.color: root.error !== "" ? "#D32F2F" : AppTheme.current.inputFocusedBorder

            AppIcon {
                id: prefix
                visible: root.iconName !== ""
                anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
                name: root.iconName
                size: 20
                color: input.activeFocus ? AppTheme.primary : AppTheme.current.inputIcon
            }

            FlatIconButton {
                id: toggle
                objectName: "showPasswordToggle"
                visible: root.obscure
                anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
                width: 36
                height: 36
                focusPolicy: Qt.NoFocus
                color: AppTheme.current.inputIcon
                icon.name: root.showPassword ? "visibility_off" : "visibility"
                text: qsTr("auth.show_password")
                Accessible.checkable: true
                Accessible.checked: root.showPassword
                onClicked: root.showPassword = !root.showPassword
            }

            Item {
                id: area
                anchors {
                    left: prefix.visible ? prefix.right : parent.left
                    leftMargin: prefix.visible ? 12 : 16
                    right: toggle.visible ? toggle.left : parent.right
                    rightMargin: toggle.visible ? 4 : 16
                    top: parent.top
                    bottom: parent.bottom
                }

                readonly property bool floating: input.activeFocus || input.text !== ""

                AppText {
                    id: floatingLabel
                    visible: root.label !== ""
                    anchors { left: parent.left; right: parent.right }
                    y: area.floating ? 7 : (area.height - height) / 2
                    text: root.label
                    elide: Text.ElideRight
                    color: input.activeFocus ? AppTheme.current.inputFloatingLabel : AppTheme.current.inputLabel
                    font.pixelSize: area.floating ? 12 : 15
                    Behavior on y { NumberAnimation { duration: 120 } }
                    Behavior on font.pixelSize { NumberAnimation { duration: 120 } }
                }
                AppText {
                    visible: root.placeholder !== "" && input.text === ""
                    anchors.fill: input
                    text: root.placeholder
                    color: AppTheme.current.inputLabel
                    font: input.font
                    horizontalAlignment: input.horizontalAlignment
                    verticalAlignment: Text.AlignVCenter
                }

                TextInput {
                    id: input
                    objectName: "input"
                    anchors {
                        left: parent.left
                        right: parent.right
                        verticalCenter: parent.verticalCenter
                        verticalCenterOffset: root.label !== "" ? 8 : 0
                    }
                    focus: true
                    readOnly: root.readOnly
                    enabled: !root.readOnly
                    activeFocusOnTab: !root.readOnly
                    clip: true
                    color: AppTheme.current.onSurface
                    selectionColor: AppTheme.primary
                    selectedTextColor: "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: root.fontSize
                    font.weight: root.centered ? Font.ExtraBold : Font.Normal
                    font.letterSpacing: root.letterSpacing
                    echoMode: root.obscure && !root.showPassword ? TextInput.Password : TextInput.Normal
                    passwordCharacter: "•"
                    // Addresses, passwords and codes stay left to right inside a right-to-left page.
                    LayoutMirroring.enabled: root.leftToRight ? false : L10n.rtl
                    horizontalAlignment: root.centered ? TextInput.AlignHCenter : TextInput.AlignLeft
                    selectByMouse: true
                    inputMethodHints: root.obscure ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText : Qt.ImhNone
                    Accessible.name: root.label !== "" ? root.label : root.placeholder
                    // No Accessible.passwordEdit: in this Qt it blanks the name; the password echo mode alone
                    // already makes this a password field for screen readers.
                    Accessible.role: Accessible.EditableText
                    onAccepted: root.accepted()
                    onTextEdited: root.edited()
                }
            }
            MouseArea {
                anchors.fill: area
                enabled: !root.readOnly
                cursorShape: Qt.IBeamCursor
                acceptedButtons: Qt.NoButton
            }
        }
        AppText {
            objectName: "fieldError"
            visible: root.error !== "" || root.helperText !== ""
            Layout.leftMargin: 14
            text: root.error !== "" ? root.error : root.helperText
            color: root.error !== "" ? "#E57373" : AppTheme.palette.textMuted
            font.pixelSize: 12
        }
    }
}
