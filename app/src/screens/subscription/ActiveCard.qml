import QtQuick
import QtQuick.Layouts
import Lumora

// The plan the user has now, above the plans on sale.
Rectangle {
    id: card
    objectName: "activeCard"
    property string planName

    Accessible.role: Accessible.StaticText
    Accessible.name: qsTr("subscription.current_plan") + ": " + (planName !== "" ? planName : "—")
    implicitHeight: row.implicitHeight + 36
    radius: 16
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: "#E50914" }
        GradientStop { position: 1; color: "#7B0000" }
    }

    RowLayout {
        id: row
        anchors { fill: parent; margins: 18 }
        spacing: 12
        AppIcon {
            name: "verified"
            size: 30
            color: "white"
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            AppText {
                text: qsTr("subscription.current_plan")
                color: Qt.rgba(1, 1, 1, 0.7)
                font.pixelSize: 12
            }
            AppText {
                Layout.fillWidth: true
                text: card.planName !== "" ? card.planName : "—"
                color: "white"
                wrapMode: Text.Wrap
                font.pixelSize: 18
                font.weight: Font.ExtraBold
            }
        }
    }
}
