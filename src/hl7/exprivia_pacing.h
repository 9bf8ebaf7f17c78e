#pragma once

// Whether the middleware's answers still release messages of a replay: each data event
// releases exactly one more, unless "Stop" was pressed or the replay writes to a file,
// where nothing waits for an answer.
class TExpriviaPacing {
public:
    void start(bool toFile) {
        fStop = false;
        fToFile = toFile;
    }
    void stop() { fStop = true; }

    bool toFile() const { return fToFile; }
    bool stopped() const { return fStop; }
    bool releasesOnAnswer() const { return !fStop && !fToFile; }

private:
    bool fStop = false;
    bool fToFile = false;
};
