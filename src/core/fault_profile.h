#pragma once

#include <QString>

// How a simulator misbehaves on purpose. Zero, empty and false are off; every
// field off leaves the bytes on the wire untouched.
struct TFaultProfile {
    // Each reply or send is held this long first.
    int delayMs = 0;
    // One reply in dropEvery is skipped (1: every one).
    int dropEvery = 0;
    // Every resetEvery-th reply is replaced by a reset; with resetOnce only the first time.
    int resetEvery = 0;
    bool resetOnce = false;
    // The connection is closed after each reply.
    bool closeAfter = false;
    // Each reply goes in pieces of splitBytes with splitGapMs between them.
    int splitBytes = 0;
    int splitGapMs = 0;
    // Replies are held until mergeCount of them go in one write.
    int mergeCount = 0;
    // Random bytes written before each reply.
    int garbageBytes = 0;
    // Only the first truncateBytes of each reply are written.
    int truncateBytes = 0;

    // HL7 messages only. The acknowledgement code written into MSA-1 ("AA", "AE", "AR").
    QString ackCode = {};
    // Acknowledgements are not sent at all.
    bool noAck = false;
    // MSA-2 names a control id the peer never sent.
    bool wrongControlId = false;
    // The envelope loses its FS, or the CR after it.
    bool noEndBlock = false;
    bool noTrailingCr = false;
    // Each message goes out twice.
    bool twice = false;

    bool operator==(const TFaultProfile&) const = default;
};
