#pragma once

#include <QByteArray>
#include <array>

// The monitor's record frames as the device sends them, written out byte by
// byte independently of the simulator's own tables.
namespace ge_expected {

// Hex bytes, blank separated; "00×18" is eighteen zero bytes.
QByteArray bytes(const char* listing);

QByteArray head();
// With the checksum of the frame that has every slot ticked.
QByteArray tail();
QByteArray emptySlot();
// Slots 0 to 4, in frame order.
QByteArray slotPiece(int slot);
QByteArray nibdAnswer();
QByteArray asystolieAnswer();
QByteArray parameterAnswer();

// Low 8 bits of the sum of the bytes between the start flag and the checksum.
quint8 checksumOf(const QByteArray& frame);

// A request of 16 bytes whose last byte is the record type.
QByteArray request(char recordType);

}  // namespace ge_expected
