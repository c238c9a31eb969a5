// A TrackWriter that records every call instead of writing a stream, for
// tests of the recorders' call order and of what they leave behind when a
// step fails. Failures can be planned per operation, for the n-th call
// (counting from 0); the failing call records nothing.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/track_writer.hpp"
#include "platform/os_status.hpp"
#include "stream/track_handle.hpp"

namespace tamsil::testing {

class FakeTrackWriter final : public TrackWriter {
 public:
  struct Registration {
    std::string cls;
    std::string prop;
    uint64_t entity_id;
    uint64_t user;
    uint16_t len;
    TrackHandle handle;
  };
  struct Sample {
    TrackHandle handle;
    int64_t time;
    std::vector<uint8_t> bytes;
  };
  struct PayloadCall {
    TrackHandle handle;
    int64_t time;
    uint8_t index;
    std::vector<uint8_t> bytes;
    bool compress;
  };

  static constexpr size_t kNever = std::numeric_limits<size_t>::max();

  std::vector<Registration> registrations;
  std::vector<Sample> samples;
  std::vector<PayloadCall> payloads;
  std::string calls;  // one letter per successful call in order: R (register), S, P
  size_t fail_register = kNever;
  size_t fail_payload = kNever;

  Result<TrackHandle> register_track(const DescriptorSpec& spec) override {
    if (register_calls_++ == fail_register)
      return Error::io(platform::os_error(OsErrorKind::IoFailure));
    const TrackHandle handle =
        make_handle(static_cast<uint32_t>(registrations.size() + 1), spec.len);
    registrations.push_back(Registration{std::string(spec.cls), std::string(spec.prop),
                                         spec.entity_id, spec.user, spec.len, handle});
    calls += 'R';
    return handle;
  }
  Status process_events() override { return ok_status(); }
  Status push_sample(TrackHandle handle, int64_t time, std::span<const uint8_t> bytes) override {
    samples.push_back(Sample{handle, time, {bytes.begin(), bytes.end()}});
    calls += 'S';
    return ok_status();
  }
  Status push_samples(TrackHandle handle, std::span<const int64_t> times,
                      std::span<const uint8_t> data) override {
    const size_t size = times.empty() ? 0 : data.size() / times.size();
    for (size_t i = 0; i < times.size(); ++i) {
      TAMSIL_TRY(push_sample(handle, times[i], data.subspan(i * size, size)));
    }
    return ok_status();
  }
  Status write_record_now(TrackHandle handle, int64_t time, uint8_t index,
                          std::span<const uint8_t> bytes, bool compress) override {
    if (payload_calls_++ == fail_payload)
      return Error::io(platform::os_error(OsErrorKind::IoFailure));
    payloads.push_back(PayloadCall{handle, time, index, {bytes.begin(), bytes.end()}, compress});
    calls += 'P';
    return ok_status();
  }
  Status flush() override { return ok_status(); }

 private:
  size_t register_calls_ = 0;
  size_t payload_calls_ = 0;
};

}  // namespace tamsil::testing
