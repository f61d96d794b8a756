// A second ALSA sequencer client for tests of the ALSA back end, on machines that have a sequencer.
#pragma once

#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace VQ::Platform::test {

inline bool HaveSequencer() { return access("/dev/snd/seq", F_OK) == 0; }

// A second sequencer client with one port the driver can both read and write.
class PeerClient {
public:
    explicit PeerClient(std::string clientName = "VQ test peer " + std::to_string(getpid()))
        : name(std::move(clientName))
    {
        if (snd_seq_open(&m_seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
            m_seq = nullptr;
            return;
        }
        snd_seq_set_client_name(m_seq, name.c_str());
        port = snd_seq_create_simple_port(m_seq, "peer",
                                          SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ |
                                              SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                          SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    }
    ~PeerClient()
    {
        if (m_seq)
            snd_seq_close(m_seq);
    }

    bool Ready() const { return m_seq && port >= 0; }

    void RemovePort() { snd_seq_delete_simple_port(m_seq, port); }

    bool Send(snd_seq_event_t& event)
    {
        snd_seq_ev_set_source(&event, port);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        return snd_seq_event_output_direct(m_seq, &event) >= 0;
    }

    // Reads SysEx events until F7, waiting at most 10 s for each.
    std::vector<uint8_t> ReceiveSysEx()
    {
        std::vector<uint8_t> bytes;
        while (bytes.empty() || bytes.back() != 0xF7) {
            snd_seq_event_t* event = Next();
            if (!event)
                break;
            if (event->type == SND_SEQ_EVENT_SYSEX) {
                const auto* data = static_cast<const uint8_t*>(event->data.ext.ptr);
                bytes.insert(bytes.end(), data, data + event->data.ext.len);
            }
        }
        return bytes;
    }

    // The next event other than a subscription notice, or null after 10 s.
    snd_seq_event_t* Next()
    {
        for (;;) {
            if (snd_seq_event_input_pending(m_seq, 0) == 0) {
                std::vector<pollfd> fds(static_cast<size_t>(snd_seq_poll_descriptors_count(m_seq, POLLIN)));
                snd_seq_poll_descriptors(m_seq, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
                if (poll(fds.data(), fds.size(), 10000) <= 0)
                    return nullptr;
            }
            snd_seq_event_t* event = nullptr;
            if (snd_seq_event_input(m_seq, &event) < 0 || !event)
                return nullptr;
            if (event->type != SND_SEQ_EVENT_PORT_SUBSCRIBED && event->type != SND_SEQ_EVENT_PORT_UNSUBSCRIBED)
                return event;
        }
    }

    std::string name;
    int port = -1;

private:
    snd_seq_t* m_seq = nullptr;
};

} // namespace VQ::Platform::test
