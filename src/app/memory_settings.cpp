/*
 * Reads each memory bound from the user settings and passes it to the static setter of the store
 * it limits: event lists, the UI backlog, TCP reads, the traffic journal, capture queues, the
 * inventory and replay recordings. Each key falls back to that store's own default constant.
 */
#include "app/memory_settings.h"

#include "core/event_list.h"
#include "core/ui_backlog.h"
#include "core/user_settings.h"
#include "lab/capture_writer.h"
#include "lab/inventory.h"
#include "lab/traffic_journal.h"
#include "platform/tcp_connection.h"
#include "replay/recording.h"

void TMemorySettings::apply() {
    QSettings settings = TUserSettings::open();
    // Only saves passing the open settings to every call; TUserSettings::bound produces the value
    // from the key and its default.
    const auto bound = [&settings](const char* aKey, qint64 aDefault) {
        return TUserSettings::bound(settings, aKey, aDefault);
    };
    TEventList::setDefaultCapacity(int(bound("Lists/MaxLines", TEventList::kDefaultCapacity)));
    TEventList::setDefaultMaxBytes(bound("Lists/MaxBytes", TEventList::kDefaultMaxBytes));
    TUiBacklog::setBounds(bound("Backlog/MaxEvents", TUiBacklog::kDefaultMaxEvents),
                          bound("Backlog/MaxBytes", TUiBacklog::kDefaultMaxBytes));
    TTcpConnection::setReadLimit(bound("Connections/MaxMessageBytes", TTcpConnection::kReadLimit));
    TTrafficJournal::setMaxBytes(bound("Journal/MaxBytes", TTrafficJournal::kKeptBytes));
    TCaptureWriter::setDefaultMaxQueuedBytes(
        bound("Capture/MaxQueuedBytes", TCaptureWriter::kDefaultMaxQueuedBytes));
    TInventory::setMaxBytes(bound("Inventory/MaxBytes", TInventory::kDefaultMaxBytes));
    TRecording::setMaxBytes(bound("Replay/MaxRecordingBytes", TRecording::kDefaultMaxBytes));
}
