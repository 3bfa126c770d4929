"""An RTSP server over Debian's GStreamer RTSP server library, a test peer of
the RTSP client: serves a test picture as H.264 at rtsp://<address>:<port><path>.

Prints "ready" when it listens, then one line per request it receives:
"request <METHOD> CSeq <n>". With --auth basic or --auth digest the server
asks for the user and password given.

usage: gst_rtsp_server.py [--address 127.0.0.1] [--port 8554] [--path /test]
                          [--auth basic|digest --user u --password p]
"""
import argparse
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtsp", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402

PIPELINE = ("( videotestsrc is-live=true pattern=ball ! video/x-raw,width=320,height=240,framerate=10/1 ! "
            "x264enc tune=zerolatency speed-preset=ultrafast key-int-max=10 ! "
            "rtph264pay name=pay0 pt=96 config-interval=1 )")


def log_request(method):
    def handler(_client, context):
        result, cseq = context.request.get_header(GstRtsp.RTSPHeaderField.CSEQ, 0)
        print("request %s CSeq %s" % (method, cseq if result == GstRtsp.RTSPResult.OK else "-"), flush=True)
    return handler


def on_client(_server, client):
    for signal, method in (("options-request", "OPTIONS"), ("describe-request", "DESCRIBE"),
                           ("setup-request", "SETUP"), ("play-request", "PLAY"),
                           ("set-parameter-request", "SET_PARAMETER"), ("get-parameter-request", "GET_PARAMETER"),
                           ("teardown-request", "TEARDOWN")):
        client.connect(signal, log_request(method))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8554)
    parser.add_argument("--path", default="/test")
    parser.add_argument("--auth", choices=("basic", "digest"))
    parser.add_argument("--user", default="user")
    parser.add_argument("--password", default="secret")
    args = parser.parse_args()

    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address(args.address)
    server.set_service(str(args.port))
    factory = GstRtspServer.RTSPMediaFactory()
    factory.set_launch(PIPELINE)
    factory.set_shared(True)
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
