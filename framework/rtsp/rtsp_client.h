#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compat/wait.h"
#include "framework/base/buffer.h"
#include "framework/base/critical_section.h"
#include "framework/base/ip_address.h"
#include "framework/base/reference.h"
#include "framework/base/waitable_timer.h"
#include "framework/comm/tcp_socket.h"
#include "framework/comm/thread.h"
#include "framework/comm/udp_socket.h"
#include "framework/rtsp/rtsp_log.h"
#include "framework/rtsp/rtsp_settings.h"
#include "framework/rtsp/rtsp_statistics.h"
#include "framework/rtsp/rtsp_step.h"

// The framework's RTSP client: one object receives one stream from one RTSP
// source on its own thread and hands every result to its owner as a step code
// with a buffer (OnStep). Owners derive from it, fill the identity and the
// settings and start the thread.

namespace Zantor {

class RtspClient : public Thread {
 public:
  // The GET channel of an HTTP tunnel (rtsp_http_get.h).
  class OverHTTPGET;

  // What the SDP and the SETUP answers announce.
  struct MediaDescription {
    // Done at the start of every SDP evaluation; the two SDP ports keep their values.
    void Reset();

    // Multicast destination of a SETUP answer ("destination=").
    std::string videoAddress;
    // Local UDP ports (unicast) or the multicast ports ("port=").
    int32_t videoRtpPort = -1;
    int32_t videoRtcpPort = -1;
    std::string audioAddress;
    int32_t audioRtpPort = -1;
    int32_t audioRtcpPort = -1;
    uint32_t videoPayloadType = 0;
    // The port of the first media line.
    uint16_t videoSdpPort = 0;
    uint32_t videoClockRate = 0;
    // The encoding name of the rtpmap.
    std::string videoCodec;
    uint32_t audioPayloadType = 0;
    uint16_t audioSdpPort = 0;
    uint32_t audioClockRate = 0;
    std::string audioCodec;
    // H.264 or H.265 parameter set NAL units, header byte included.
    std::vector<uint8_t> sps;
    std::map<int32_t, std::vector<uint8_t>> ppsById;
    std::vector<uint8_t> vps;
    // The H.265 fmtp names "sprop-depack-buf-nalus".
    bool hasDonFields = false;
    int32_t pictureCounter = 0;
    // H.265 tiles.
    int32_t tileCount = 1;
  };

  // The medium of a UDP socket pair.
  enum class Medium { Video, Audio };

  // Capacity of a new frame buffer.
  static constexpr uint32_t kFrameCapacity = 0x10000;
  // A video frame that grows beyond this without a marker is dropped.
  static constexpr uint32_t kMaxFrameSize = 32u << 20;

  // Settings key of the RTSP log.
  static constexpr const char* kLogKey = "SOFTWARE\\Quandrel\\PLX\\RTSPParameters\\Debug";

  // A timer or clock failure raises the framework's system exception. An
  // empty clock is TZantorTimer::GetCurrentTimer.
  explicit RtspClient(const std::string& thread_name = std::string(), RtspClock clock = nullptr);
  ~RtspClient() override;

  // Delivers one result to the owner, on the client's thread.
  virtual void OnStep(const Buffer::PtrType& buffer, RtspStep step, int32_t timestamp) = 0;
  // Called with an empty frame buffer before its first byte.
  virtual void OnFrameBegin(const Buffer::PtrType& buffer, RtspStep step);
  // Called with each complete frame before it is reported.
  virtual void OnFrameComplete(const Buffer::PtrType& buffer, RtspStep step, int32_t timestamp);

  // True for the picture steps 13-16, 35, 36, 40-43 and 51-54.
  static bool IsPictureStep(int32_t step);
  // True for the audio frame steps 17, 18, 26-33, 37-39, 48 and 56-67.
  static bool IsAudioFrameStep(int32_t step);

  // Frame assembly. Appends to the frame buffer of frameStep (video or audio;
  // nothing for other steps), after OnFrameBegin when that buffer is empty.
  void AppendToFrame(const void* data, size_t length);
  // Grows videoFrame by count bytes; the offset of the first of them.
  uint32_t ReserveInVideoFrame(uint32_t count);
  // Completes videoFrame at a marker: delivers it after a frame start,
  // discards it before one, and starts a new buffer.
  void FlushFrame(bool marker, int32_t timestamp);
  // Reports start code and SEI unit as one buffer, without frame callbacks.
  void DeliverSei(const void* data, size_t length, int32_t timestamp);
  // Writes frameStart and frameDamaged together: a frame start (start set,
  // damage cleared) or none (both cleared).
  void SetFrameStart(bool start) {
    frameStart = start;
    frameDamaged = false;
  }

  // Everything the owner is told goes through here: last step, damaged
  // mapping, statistics and step lines in the RTSP log, replay and AAC
  // filters, then OnStep. Errors of OnStep reach the caller.
  void ReportStep(const Buffer::PtrType& buffer, RtspStep step, int32_t timestamp);

  // Payload helpers of the receive side.
  // The JPEG header an RTP/JPEG picture leaves out, written to `out`; its size.
  // `type_420`: 4:2:0 sampling, else 4:2:2. Tables longer than 64 bytes hold
  // two tables (luminance, chrominance) of half the length each.
  static uint32_t BuildJpegHeader(uint8_t* out, bool type_420, uint16_t width, uint16_t height,
                                  const uint8_t* tables, uint32_t table_length, uint16_t restart_interval,
                                  const uint8_t* extra, uint32_t extra_length);
  // The size BuildJpegHeader writes for these lengths.
  static uint32_t JpegHeaderSize(uint32_t table_length, uint16_t restart_interval, uint32_t extra_length);
  // Luminance and chrominance tables (64 bytes each, zigzag order) for an RTP/JPEG Q.
  static void MakeJpegQuantTables(uint8_t* out, int32_t q);
  // The AAC sampling frequency index of a rate; 3 for rates without one.
  static int32_t AacSamplingFrequencyIndex(uint32_t rate);
  // The id of an H.264 picture parameter set unit (header byte included);
  // -1 for other units and for ids that do not fit 32 bits.
  static int32_t H264PpsId(const uint8_t* unit, size_t length);
  // Increments cseq and gives its decimal text.
  std::string NextCSeq();

  // Reads the tuning values at a connection start and writes back those in effect.
  void ReadRtspSettings();
  // ReadRtspSettings, then the log file of this connection and its first lines.
  void OpenRtspLog(bool from_stream_parameters);

  // Request texts (each takes a new CSeq). An empty SETUP text: no usable UDP port pair.
  std::string BuildOptionsRequest();
  std::string BuildDescribeRequest();
  std::string BuildVideoSetupRequest();
  std::string BuildAudioSetupRequest();
  std::string BuildPlayRequest();
  std::string BuildTeardownRequest();
  // Chooses keepAliveMethod from the OPTIONS answer's methods.
  std::string BuildKeepAliveRequest();
  // New sockets for the medium bound to the ports (0: chosen by the system);
  // the bound ports, or -1, go to media. Always true.
  bool CreateUdpSocketPair(Medium medium, int32_t rtp_port, int32_t rtcp_port);
  // "npt=0.000-" for live video, else "clock=" start "Z-" [end "Z"].
  std::string BuildRangeValue() const;

  // Reads the Basic and Digest challenges of a 401 answer.
  void ParseAuthenticateChallenge(const Buffer& answer);
  // Base64 of user name, ":" and the opened password.
  std::string BuildBasicCredentials() const;
  // "Authorization: Digest ..." with its CR LF.
  std::string BuildDigestAuthorization(const std::string& method, const std::string& uri) const;
  static std::string ComputeDigestResponse(const std::string& user, const std::string& realm,
                                           const std::string& password, const std::string& nonce,
                                           const std::string& method, const std::string& uri);
  // Lower-case hexadecimal MD5; empty when the digest cannot be written.
  static std::string Md5Hex(const void* bytes, size_t length);

  // Command exchanges on rtspConnection. Each sends its request, receives
  // the answer into its slot and evaluates it; one repetition after a 401
  // that named a realm.
  // Receives one complete answer into a fresh buffer in `slot`; the socket
  // event code goes to `event`. The length of the answer, 0 when cut off.
  int32_t ReceiveRTSPCommandAnswer(Buffer::PtrType& slot, int32_t& event);
  RtspStep SendOptions();
  RtspStep SendDescribe();
  // Video SETUP with the transport fallback, then audio when announced;
  // `audio_step` receives the audio result (22 or 23) when audio was set up.
  RtspStep SendSetup(RtspStep& audio_step);
  // Answer evaluations; a 401 replaces the answer by the refusal text.
  RtspStep EvaluateOptionsAnswer(Buffer::PtrType& answer);
  RtspStep EvaluateDescribeAnswer(Buffer::PtrType& answer);
  RtspStep EvaluateVideoSetupAnswer(Buffer::PtrType& answer);
  RtspStep EvaluateAudioSetupAnswer(Buffer::PtrType& answer);
  // Hands the complete interleaved frames of tcpReceiveBuffer to the receive
  // side and keeps an incomplete one; `reply` receives the last receiver
  // report to send back (empty for none).
  Buffer::PtrType& DemuxInterleavedFrames(Buffer::PtrType& reply);
  // False without a connection, for an empty text or when the send fails.
  bool SendRtspText(const std::string& text);

  // The stream description of a DESCRIBE answer: 6, 7 or 21 (the answer is
  // then replaced by the refusal text).
  RtspStep ParseSdp(Buffer::PtrType& answer);
  // The value after `key` (searched from `start`) up to the line feed, a
  // final CR dropped from values of two or more characters. The position
  // after the key; 0 for an empty value; -1 when the key is missing.
  static int32_t FindLineValue(const Buffer& answer, const std::string& key, int32_t start, std::string& value);
  // The rest of `text` after `key`; the key's position or -1.
  static int32_t FindKeyValue(const std::string& text, const std::string& key, std::string& value);
  // Keeps the SPS and the PPS units of a comma-separated Base64 list.
  void ParseSpropParameterSets(const std::string& list);
  // Writes the start of the next NAL unit into videoFrame: the start code,
  // at a picture's start first the parameter sets.
  void StartNalUnit();

  // The receive side's handlers of interleaved frames. `length` 0: the rest
  // of the buffer from `offset`.
  // The RTP packet; false ends the stream.
  virtual bool ProcessRtpPacket(Buffer& buffer, uint32_t offset, uint32_t length);
  // The header fields of one RTP packet, for the payload handlers. Every
  // size here lies inside the packet.
  struct RtpPacket {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    uint32_t padding = 0;
    // 12 + 4 x CSRC count + extension size.
    uint32_t headerSize = 0;
    // Header included; 0 without an extension.
    uint32_t extensionSize = 0;
    uint32_t extensionStart = 0;
    uint32_t timestamp = 0;
    // A gap precedes the packet.
    bool lost = false;
    // From the ONVIF JPEG extension: SOF0 size, APP1 segment.
    bool hasSof = false;
    uint16_t sofWidth = 0;
    uint16_t sofHeight = 0;
    const uint8_t* app1 = nullptr;
    uint32_t app1Length = 0;

    const uint8_t* Payload() const { return data + headerSize; }
    // Without the padding.
    uint32_t PayloadLength() const { return length - headerSize - padding; }
  };
  // Payload handlers; the video ones give the frame's time stamp in ms.
  void HandleAudioPayload(const RtpPacket& packet);
  int32_t HandleJpegPayload(const RtpPacket& packet);
  int32_t HandleMpegVideoPayload(const RtpPacket& packet);
  int32_t HandleMetadataPayload(const RtpPacket& packet);
  int32_t HandleH264Payload(const RtpPacket& packet);
  int32_t HandleH265Payload(const RtpPacket& packet);
  // Stores a readable H.265 PPS unit with its tile count; false (tile count
  // 1) for an unreadable one.
  bool StoreHevcPps(const uint8_t* unit, size_t length);
  // Sends TEARDOWN (errors ignored) and reports step 34.
  virtual void Teardown();

  // Walks the packets of an RTCP compound (`length` 0: the rest of the
  // buffer); a BYE ends the stream with a direct reconnect. True when a
  // sender report was among them.
  virtual bool ProcessRtcpPacket(Buffer& buffer, uint32_t offset, uint32_t length);
  // The receiver report to answer a sender report with: 8 bytes, no report blocks.
  virtual Buffer::PtrType BuildReceiverReport();

  // Media sockets and receive loops. Positions of waitIndexes:
  static constexpr size_t kWaitVideoRtp = 0;
  static constexpr size_t kWaitVideoRtcp = 1;
  static constexpr size_t kWaitAudioRtp = 2;
  static constexpr size_t kWaitAudioRtcp = 3;
  static constexpr size_t kWaitRtspSocket = 4;
  static constexpr size_t kWaitKeepAlive = 5;
  static constexpr size_t kWaitStop = 6;
  // Settings key of the multicast joins.
  static constexpr const char* kMulticastKey = "SOFTWARE\\Quandrel\\PLX\\RTSPParameters\\Multicast";
  // tcpReceiveBuffer holds at most this many bytes without a complete frame.
  static constexpr uint32_t kMaxInterleavedBacklog = 1u << 20;

  // New, configured, bound and joined UDP sockets for the stream description,
  // registered in the emptied wait list with their receives started; a copy
  // of the wait list.
  std::vector<compat::Waitable> OpenMediaSockets();
  // The local addresses (in their listed order) that a multicast join uses:
  // by dotted address, by the leading number as position (loopback counted,
  // never chosen), or all but the loopback for an empty choice.
  static std::vector<std::string> ChooseMulticastInterfaces(const std::vector<std::string>& local_addresses,
                                                            const std::string& choose_networkcard);
  // The receive loops; each returns the last socket state.
  int32_t ReceiveUDPStream();
  int32_t ReceiveTCPStream();
  // DemuxInterleavedFrames, the receiver report sent back, the backlog limited.
  void DemuxReceivedFrames(Buffer::PtrType& reply);
  // Handles a signalled entry of waitHandles, then every other one found signalled.
  void OnWaitIndexSignalled(int32_t index);
  // One datagram of each socket.
  void OnVideoRtpSocket();
  void OnVideoRtcpSocket();
  void OnAudioRtpSocket();
  void OnAudioRtcpSocket();
  // Network events of the RTSP connection during a UDP stream.
  void DoRTSPSocketEvent();
  // Drops what tcpReceiveBuffer holds beyond kMaxInterleavedBacklog without a frame.
  void LimitInterleavedBacklog();
  // Keep-alive and picture time-out.
  void StartKeepAliveTimer();
  void OnKeepAliveTimer();
  int32_t MillisecondsSinceLastPicture();

  // The stream thread's sessions.
  // One RTSP session over a new TCP connection; counts failed exchanges in `errors`.
  void ConnectAndStream(int32_t& errors);
  // OPTIONS, DESCRIBE, SETUP and StartStreaming; the step the session ended with.
  RtspStep RunRtspSession(int32_t& socket_state);
  // PLAY and the receive loop of the stream type; the last step.
  RtspStep StartStreaming(int32_t& socket_state);
  // Transport modes 8 to 10: the stream from the owner's parameters.
  void StreamWithoutRtsp();
  // What an RTSP exchange would have produced, for the modes 8 to 10.
  void SetStreamParameter(const std::string& video_setup_answer, const std::string& audio_setup_answer,
                          const std::string& session_description);
  // Transport modes 4 and 11.
  virtual void StreamOverHttp(int32_t& errors);
  // The pause before the next session after one ended with lastStep (with
  // the report and the line of a long pause); -1 when the stop event is set
  // or a direct reconnect was asked for, which need no new timer.
  int32_t NextAttemptDelay(int32_t errors);

  // 0 "rtsp://", 1 "http://", 2 "https://" (any case), 3 anything else.
  static int32_t UrlScheme(const std::string& text);
  // The host of an address text: after a user part ending in "@" before the
  // first "/", up to NUL, ":" or "/"; empty at 100 characters or more.
  static std::string UrlHost(std::string_view text);
  // UrlHost of a whole text (the configured multicast addresses).
  static std::string UrlHostOf(const std::string& text);
  // Scheme and host of a URL, and its port (1-65535) after the host; without
  // one a port of 0 becomes 80 (transport 4) or 443 (transport 11). False
  // where the parse ended early: another scheme, no host, an unusable port.
  static bool ParseUrl(const std::string& text, std::string& host, uint32_t& port, int32_t& scheme,
                       RtspTransport transport);
  // ParseUrl, and the path: from the first "/" after the authority
  // ("//host[:port]") to the end (empty without one). Always true.
  static bool SplitUrl(const std::string& text, std::string& host, uint32_t& port, int32_t& scheme,
                       RtspTransport transport, std::string& path);
  // The type both tunnel requests name: "application/x-rtsp-tunnelled".
  static std::string TunnelContentType();

  // Identity, filled by the owner before the thread starts.
  std::string url;
  std::string hostText;
  std::string userName;
  // The protected plug-in password form; opened only while an authorization is computed.
  std::vector<uint8_t> password;
  RtspStreamSettings settings;

  // Session and stream state.
  std::map<uint32_t, uint16_t> lastSequenceByPayloadType;
  RtspStepStatistics stepStatistics;
  std::string basicCredentials;
  std::array<uint8_t, 3> startCode{0, 0, 1};
  std::string contentBase;
  std::string basicRealm;
  std::string digestRealm;
  std::string nonce;
  // Never reset: the first request carries 1.
  int32_t cseq = 0;
  std::string sessionId;
  int32_t sessionTimeout = 0;
  uint8_t videoRtpChannel = 0;
  uint8_t videoRtcpChannel = 1;
  uint8_t audioRtpChannel = 2;
  uint8_t audioRtcpChannel = 3;
  bool audioAnnounced = false;
  std::string dataLine;
  MediaDescription media;
  std::string videoControl;
  std::string audioControl;
  uint32_t jpegWidth = 0;
  uint32_t jpegHeight = 0;
  // Written together by SetFrameStart; frameDamaged alone after a loss.
  bool frameStart = false;
  bool frameDamaged = false;
  // Of the SETUP answer (RtspTransport values); 1 before one.
  int32_t streamType = 1;
  IPAddress hostAddress;
  std::unique_ptr<TCPConnector> rtspConnector;
  TCPAsyncSocket* rtspConnection = nullptr;  // the connector's socket
  // Handed to the owner with steps that carry no data.
  Buffer::PtrType emptyBuffer;
  bool streaming = true;
  // Socket event code: 0 time-out, 1 read, 2 write, 4 closed, 8 stop, 16 no network event.
  int32_t lastSocketState = 4;
  TZantorWaitableTimer keepAliveTimer;
  int32_t keepAliveIntervalMs = 24000;
  // Clock ticks (100 ns).
  int64_t lastPictureTime = 0;
  int64_t lastSequenceErrorLogTime = 0;
  int64_t lastDoublePacketLogTime = 0;
  ReferencePointer<UDPSocketBase> videoRtpSocket;
  ReferencePointer<UDPSocketBase> videoRtcpSocket;
  ReferencePointer<UDPSocketBase> audioRtpSocket;
  ReferencePointer<UDPSocketBase> audioRtcpSocket;
  std::vector<compat::Waitable> waitHandles;
  IPAddress udpSenderAddress;
  // Positions in waitHandles: video RTP, video RTCP, audio RTP, audio RTCP,
  // RTSP socket, keep-alive timer, stop event; -1 when absent.
  std::array<int32_t, 7> waitIndexes{-1, -1, -1, -1, -1, -1, -1};

  // Timing and socket values.
  int32_t reconnectDelayMs = 30000;
  int32_t quickReconnectDelayMs = 500;
  int32_t tcpKeepAliveTimeMs = 1500;
  int32_t tcpKeepAliveIntervalMs = 500;
  int32_t receiveTimeoutMs = 10000;
  bool reconnectDirectly = false;
  // What the stream thread leaves the tunnel's GET channel after it asked it
  // to stop (TEARDOWN goes with its next chunk).
  int32_t tunnelStopPauseMs = 10;
  // The "Blocksize: " of a TCP SETUP; 0 sends none.
  int32_t blockSize = 0;
  int32_t socketReceiveBufferSize = 256000;
  int32_t multicastTtl = 7;

  RtspLogFile rtspLog{kLogKey};
  // Registry values read at every connection start.
  int32_t logIntervalSequenceError = 500;
  int32_t logIntervalDoublePacket = 500;
  bool disconnectAtBigSequenceDifference = false;
  int32_t allowedDoublePacketDifference = 100;
  int32_t allowedDifferenceBeforeDisconnect = 100;
  int32_t lostPacketsTotal = 0;
  // Bytes of the RTSP connection dropped by LimitInterleavedBacklog.
  uint64_t droppedInterleavedBytes = 0;
  // RTP packets dropped because their header sizes exceed them.
  int32_t malformedPacketsTotal = 0;
  int64_t lastMalformedLogTime = 0;
  bool enableAac = false;

  // The last answer of each command.
  Buffer::PtrType optionsAnswer;
  Buffer::PtrType describeAnswer;
  Buffer::PtrType videoSetupAnswer;
  Buffer::PtrType audioSetupAnswer;
  Buffer::PtrType tcpReceiveBuffer;
  // Video RTP, video RTCP, audio RTP, audio RTCP.
  std::array<Buffer::PtrType, 4> udpReceiveBuffers;
  Buffer::PtrType videoFrame;
  Buffer::PtrType audioFrame;
  // An MPEG-4 intra picture held back.
  Buffer::PtrType heldIntraFrame;
  bool heldIntraDamaged = false;
  // A fragmented H.265 SEI being reassembled (NAL header on), and whether
  // its fragments are still coming.
  std::vector<uint8_t> hevcSeiUnit;
  bool hevcSeiOpen = false;
  bool getParameterAnnounced = false;
  bool setParameterAnnounced = false;
  std::string keepAliveMethod;
  RtspStep lastStep = RtspStep::Unkown;
  // Guards replayPosition.
  CriticalSection lock{1000};
  // FILETIME of the last picture, from the ONVIF replay extension.
  uint64_t replayPosition = 0;
  // Result of the last search in an answer buffer.
  int32_t scanPosition = -1;
  RtspStep frameStep = RtspStep::Unkown;
  // The length ReceiveRTSPCommandAnswer gave last.
  int32_t lastAnswerLength = 0;
  // The GET channel thread of an HTTP tunnel; empty otherwise.
  ReferencePointer<Thread> tunnelGetChannel;

 protected:
  // The thread body: the connection cycle.
  virtual void Execute();

 private:
  void ThreadMain() final { Execute(); }
  // Request line, CSeq line and the authorization line.
  std::string RequestHead(const std::string& method, const std::string& target);
  // url as the requests name it: in the tunnel modes with "rtsp://" for
  // "http://" or "https://".
  std::string RequestUrl() const;
  // contentBase, else the request URL.
  std::string DefaultTarget() const;
  std::string ControlUrl(const std::string& control) const;
  // The buffer AppendToFrame writes for frameStep; null for other steps.
  Buffer::PtrType* FrameBufferOfStep();
  // Delivery of a complete frame; errors of the owner are dropped.
  void CompleteFrame(const Buffer::PtrType& frame, RtspStep step, int32_t timestamp, bool report);
  void ReportStepQuietly(const Buffer::PtrType& buffer, RtspStep step, int32_t timestamp);
  // The statistics report of a closed window as log lines.
  void WriteStatisticsReport(const RtspStepStatistics::Counts& counts, bool details);
  void WriteStepMessage(RtspStep step);
  // The sequence test of an accepted packet's payload type; false drops it.
  bool CheckSequence(uint32_t payload_type, uint16_t sequence, uint32_t timestamp, bool& lost);
  // Reads the header extension into `packet`.
  void ReadHeaderExtension(RtpPacket& packet);
  void DropMalformedPacket(const char* reason);
  // True once per interval (0: always) since `last`, which is then taken anew.
  bool LogIntervalPassed(int64_t& last, int32_t interval_ms);
  // Appends to audioFrame under the audio step.
  void AppendAudio(RtspStep step, const void* data, size_t length);
  void HandleAacPayload(const RtpPacket& packet);
  // One H.264 NAL unit of a single-unit packet or an aggregation.
  void HandleH264Unit(const uint8_t* unit, uint32_t length, int32_t timestamp);
  void HandleH264Fragment(const RtpPacket& packet, int32_t timestamp);
  void HandleH265Fragment(const RtpPacket& packet, int32_t timestamp);
  // The start of an H.265 slice of `type` (a VCL type): the slice count, the
  // frame step (a key picture for the random-access types 16 to 21) and the
  // start code, for a key picture with the parameter sets.
  void StartHevcPicture(uint8_t type, uint8_t first_slice_byte);

  // Send, receive into `slot`, one repetition after a 401 with a realm, evaluate.
  RtspStep RunCommand(std::string (RtspClient::*build)(), Buffer::PtrType& slot, RtspStep error,
                      RtspStep (RtspClient::*evaluate)(Buffer::PtrType&));
  // One video SETUP: build, send, receive, evaluate.
  RtspStep SetupVideoOnce();
  bool AudioWanted() const;
  // The Transport items of a SETUP answer.
  enum class TransportItems { kRead, kNone, kBadChannel };
  // kNone for an answer without a Transport value, kBadChannel (the rest not
  // read) for interleaved channels beyond 255.
  TransportItems ReadTransportItems(const Buffer& answer, Medium medium);
  // The H.265 fmtp items of the video payload type.
  void ParseHevcParameters(const Buffer& answer);

  // Appends the unicast transport of a new port pair (automatic: up to ten
  // pairs until the RTCP port follows the RTP port); false when none fits.
  bool AddUnicastTransport(Medium medium, std::string& text);
  // The plain password; the caller wipes it.
  std::string OpenPassword() const;

  // noAudio off, audio announced and both audio ports set.
  bool AudioInUse() const;
  // The socket of a wait position 0 to 3.
  ReferencePointer<UDPSocketBase>& MediaSocket(size_t position);
  // Registers an existing socket's receive in waitHandles and starts it.
  void RegisterMediaSocket(size_t position);
  // The multicast joins of the open sockets, with the settings of kMulticastKey.
  void JoinMulticastGroups(bool audio);
  // One datagram of the socket at a wait position.
  void OnMediaSocket(size_t position);
  // The handler of a wait list entry other than the stop event.
  void HandleWaitEntry(int32_t index);
  // The source filter of a datagram from udpSenderAddress.
  bool SenderAccepted() const;
  // A session by transport mode.
  void RunSessionOfTransport(int32_t& errors);

  RtspClock clock_;
};

}  // namespace Zantor
