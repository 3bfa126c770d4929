"""An RTSP server over Debian's GStreamer RTSP server library, a test peer of
the RTSP client: serves a test picture as H.264 at rtsp://<address>:<port><path>.

Prints "ready" when it listens, then one line per request it receives:
"request <METHOD> CSeq <n>". With --auth basic or --auth digest the server
asks for the user and password given.

Options for the streaming tests: --fps sets the picture rate; --codec h265
serves x265 at its own defaults (open GOP with B pictures; one key picture a
second) through rtph265pay instead of x264; --audio adds a
G.711 u-law track; --session-timeout gives the sessions that timeout (seconds);
--multicast A-B offers only multicast from the group range A to B (ports
5000 to 5010; this server's GStreamer sets up such a stream for one client
only); --stop-video-after S stops the pictures S seconds after the
first PLAY while the connection (and audio) go on; --rtcp prints one line
"rtcp <hex>" per RTCP packet the server receives from a client.

usage: gst_rtsp_server.py [--address 127.0.0.1] [--port 8554] [--path /test]
                          [--auth basic|digest --user u --password p] [--fps n] [--codec h264|h265]
                          [--audio] [--session-timeout s] [--multicast A-B]
                          [--stop-video-after s] [--rtcp]
"""
import argparse
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtsp", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402

VIDEO = ("videotestsrc is-live=true pattern=ball ! video/x-raw,width=320,height=240,framerate=%d/1 ! "
         "valve name=pictures ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=10 ! "
         "rtph264pay name=pay0 pt=96 config-interval=1")
# The SMPTE bars with their moving noise: every x265 picture is larger than a packet.
VIDEO_H265 = ("videotestsrc is-live=true pattern=smpte ! video/x-raw,width=320,height=240,framerate=%d/1 ! "
              "valve name=pictures ! x265enc key-int-max=%d ! rtph265pay name=pay0 pt=96")
AUDIO = ("audiotestsrc is-live=true wave=sine ! audio/x-raw,rate=8000,channels=1 ! mulawenc ! "
         "rtppcmupay name=pay1 pt=0")


def log_request(method):
    def handler(_client, context):
        result, cseq = context.request.get_header(GstRtsp.RTSPHeaderField.CSEQ, 0)
        print("request %s CSeq %s" % (method, cseq if result == GstRtsp.RTSPResult.OK else "-"), flush=True)
    return handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8554)
    parser.add_argument("--path", default="/test")
    parser.add_argument("--auth", choices=("basic", "digest"))
    parser.add_argument("--user", default="user")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--fps", type=int, default=10)
    parser.add_argument("--codec", choices=("h264", "h265"), default="h264")
    parser.add_argument("--audio", action="store_true")
    parser.add_argument("--session-timeout", type=int)
    parser.add_argument("--multicast")
    parser.add_argument("--stop-video-after", type=float)
    parser.add_argument("--rtcp", action="store_true")
    args = parser.parse_args()

    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address(args.address)
    server.set_service(str(args.port))
    factory = GstRtspServer.RTSPMediaFactory()
    pipeline = VIDEO % args.fps if args.codec == "h264" else VIDEO_H265 % (args.fps, args.fps)
    if args.audio:
        pipeline += " " + AUDIO
    factory.set_launch("( " + pipeline + " )")
    factory.set_shared(True)
    if args.multicast:
        first, last = args.multicast.split("-")
        pool = GstRtspServer.RTSPAddressPool()
        pool.add_range(first, last, 5000, 5010, 1)
        factory.set_address_pool(pool)
        factory.set_protocols(GstRtsp.RTSPLowerTrans.UDP_MCAST)

    if args.auth:
        auth = GstRtspServer.RTSPAuth()
        token = GstRtspServer.RTSPToken()
        token.set_string(GstRtspServer.RTSP_TOKEN_MEDIA_FACTORY_ROLE, "user")
        if args.auth == "basic":
            auth.add_basic(GstRtspServer.RTSPAuth.make_basic(args.user, args.password), token)
            auth.set_supported_methods(GstRtsp.RTSPAuthMethod.BASIC)
        else:
            auth.add_digest(args.user, args.password, token)
            auth.set_supported_methods(GstRtsp.RTSPAuthMethod.DIGEST)
        server.set_auth(auth)
        role = Gst.Structure.new_from_string(
            "user, media.factory.access=(boolean)true, media.factory.construct=(boolean)true")
        factory.add_role_from_structure(role)

    media_of_factory = []

    def on_rtcp(_session, buffer):
        data = buffer.extract_dup(0, buffer.get_size())
        print("rtcp %s" % data.hex(), flush=True)

    def on_media(_factory, media):
        media_of_factory.append(media)
        if args.rtcp:
            def on_prepared(prepared):
                for index in range(prepared.n_streams()):
                    session = prepared.get_stream(index).get_rtpsession()
                    if session is not None:
                        session.connect("on-receiving-rtcp", on_rtcp)
            media.connect("prepared", on_prepared)

    factory.connect("media-configure", on_media)

    def stop_pictures():
        for media in media_of_factory:
            valve = media.get_element().get_by_name("pictures")
            if valve is not None:
                valve.set_property("drop", True)
        print("pictures stopped", flush=True)
        return False

    played = []

    def on_play(_client, _context):
        if args.stop_video_after is not None and not played:
            played.append(True)
            GLib.timeout_add(int(args.stop_video_after * 1000), stop_pictures)

    def on_session(_client, session):
        if args.session_timeout is not None:
            session.set_timeout(args.session_timeout)

    def on_client(_server, client):
        for signal, method in (("options-request", "OPTIONS"), ("describe-request", "DESCRIBE"),
                               ("setup-request", "SETUP"), ("play-request", "PLAY"),
                               ("set-parameter-request", "SET_PARAMETER"),
                               ("get-parameter-request", "GET_PARAMETER"), ("teardown-request", "TEARDOWN")):
            client.connect(signal, log_request(method))
        client.connect("play-request", on_play)
        client.connect("new-session", on_session)

    server.get_mount_points().add_factory(args.path, factory)
    server.connect("client-connected", on_client)
    if server.attach(None) == 0:
        print("cannot listen on %s:%d" % (args.address, args.port), file=sys.stderr, flush=True)
        return 1
    print("ready", flush=True)
    GLib.MainLoop().run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
