import QtQuick
import Lumora

// The search row's field: a search icon at its start, a clear button at its end while a query is applied.
// The typed text reads in its own direction, whatever the interface's.
FocusScope {
    id: root
    required property SearchScreenState search
    property alias input: input
    // The first strong letter decides: a Latin query in the Persian interface reads left to right.
    readonly property bool textRtl: {
        for (const c of input.text) {
            // Digits of either script are not letters of one.
            if (/[\u0660-\u0669\u06F0-\u06F9]/.test(c))
                continue
            if (/[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFC]/.test(c))
                return true
            if (/[A-Za-z\u00C0-\u024F\u0370-\u052F]/.test(c))
                return false
        }
        return L10n.rtl
    }

    implicitHeight: 48

    function clear() {
        input.clear()
        root.search.clearText()
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: AppTheme.palette.surfaceAlt
        border.width: input.activeFocus ? 1 : 0
        border.color: AppTheme.palette.divider
    }
    AppIcon {
        id: searchIcon
        anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
        name: "search"
        size: 22
        color: AppTheme.palette.textMuted
    }
    FlatIconButton {
        id: clearButton
        objectName: "clearSearch"
        anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
        width: 40
        height: 40
        visible: root.search.query !== ""
        focusPolicy: Qt.NoFocus
        icon.name: "close"
        text: qsTr("common.clear")
        onClicked: {
            root.clear()
            input.forceActiveFocus()
        }
    }
    AppText {
        anchors { left: searchIcon.right; leftMargin: 10; right: clearButton.left; rightMargin: 4; verticalCenter: parent.verticalCenter }
        visible: input.text === ""
        text: qsTr("search.hint")
        color: AppTheme.palette.textMuted
        font.pixelSize: 15
        elide: Text.ElideRight
    }
    // The box follows the page's direction; the text inside it follows its own.
    Item {
        id: box
        anchors { left: searchIcon.right; leftMargin: 10; right: clearButton.left; rightMargin: 4; top: parent.top; bottom: parent.bottom }
        TextInput {
            id: input
            objectName: "searchInput"
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
            focus: true
            clip: true
            color: AppTheme.palette.text
            selectionColor: AppTheme.primary
            selectedTextColor: "white"
            font.family: AppTheme.fontFamily
            font.pixelSize: 15
            selectByMouse: true
            // Alignment follows the text, not the page's mirroring.
            LayoutMirroring.enabled: false
            horizontalAlignment: root.textRtl ? TextInput.AlignRight : TextInput.AlignLeft
            inputMethodHints: Qt.ImhNoAutoUppercase
            Accessible.role: Accessible.EditableText
            Accessible.name: qsTr("search.hint")
            onTextEdited: root.search.setText(text)
            onAccepted: root.search.applyNow()
            // Escape with something to clear is the field's, not the window's "back".
            Keys.onShortcutOverride: (event) => {
                event.accepted = event.key === Qt.Key_Escape && (input.text !== "" || root.search.query !== "")
            }
            Keys.onEscapePressed: (event) => {
                // A second Escape on an empty field goes on to the page.
                event.accepted = input.text !== "" || root.search.query !== ""
                if (event.accepted)
                    root.clear()
            }
        }
    }

    MouseArea {
        anchors.fill: box
        acceptedButtons: Qt.NoButton
        cursorShape: Qt.IBeamCursor
    }
}
