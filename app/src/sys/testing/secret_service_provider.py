#!/usr/bin/env python3
"""A Secret Service provider for tests, on whatever session bus DBUS_SESSION_BUS_ADDRESS names.

Usage: secret_service_provider.py CONFIG.json STATE.json

CONFIG keys (all optional):
  items:            [{"attributes": {..}, "secret": "text", "content_type": "text/plain", "locked": false}]
  prompt:           "complete" (default), "dismiss" or "never": how unlock and create prompts end
  create_error:     true makes CreateItem fail
  create_prompt:    true makes CreateItem answer with a prompt
  read_back:        a text that GetSecret returns instead of what CreateItem stored
  no_default_alias: true makes ReadAlias("default") answer "/"
The items are written to STATE after every change. "ready" on stdout once the name is owned.
"""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

BUS_NAME = "org.freedesktop.secrets"
ROOT = "/org/freedesktop/secrets"
COLLECTION = ROOT + "/collection/login"
SERVICE_IFACE = "org.freedesktop.Secret.Service"
COLLECTION_IFACE = "org.freedesktop.Secret.Collection"
ITEM_IFACE = "org.freedesktop.Secret.Item"
PROMPT_IFACE = "org.freedesktop.Secret.Prompt"
SESSION_IFACE = "org.freedesktop.Secret.Session"


class Failed(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.Failed"


class IsLocked(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.Secret.Error.IsLocked"


class NotSupported(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.NotSupported"


class Provider:
    def __init__(self, bus, config, state_path):
        self.bus = bus
        self.config = config
        self.state_path = state_path
        self.counter = 0
        self.items = []
        for spec in config.get("items", []):
            self.add_item(spec.get("attributes", {}), spec.get("secret", "").encode(),
                          spec.get("content_type", "text/plain"), spec.get("locked", False), "")
        self.save()

    def next_path(self, kind):
        self.counter += 1
        return "%s/%s/%d" % (ROOT, kind, self.counter)

    def add_item(self, attributes, secret, content_type, locked, label):
        self.counter += 1
        item = Item(self, "%s/%d" % (COLLECTION, self.counter), dict(attributes), secret, content_type, locked, label)
        self.items.append(item)
        return item

    def save(self):
        with open(self.state_path, "w") as out:
            json.dump([{"attributes": i.attributes, "secret": i.secret.decode("utf-8", "replace"),
                        "content_type": i.content_type, "label": i.label, "locked": i.locked}
                       for i in self.items], out)

    def find(self, path):
        for item in self.items:
            if item.path == path:
                return item
        return None

    def prompt_then(self, on_complete):
        return Prompt(self, self.next_path("prompt"), on_complete).path


class Service(dbus.service.Object):
    def __init__(self, provider):
        super().__init__(provider.bus, ROOT)
        self.p = provider

    @dbus.service.method(SERVICE_IFACE, in_signature="sv", out_signature="vo")
    def OpenSession(self, algorithm, _input):
        if algorithm != "plain":
            raise NotSupported("only plain")
        return dbus.String("", variant_level=1), dbus.ObjectPath(Session(self.p, self.p.next_path("session")).path)

    @dbus.service.method(SERVICE_IFACE, in_signature="a{ss}", out_signature="aoao")
    def SearchItems(self, attributes):
        found = [i for i in self.p.items if all(i.attributes.get(k) == v for k, v in attributes.items())]
        unlocked = [dbus.ObjectPath(i.path) for i in found if not i.locked]
        locked = [dbus.ObjectPath(i.path) for i in found if i.locked]
        return dbus.Array(unlocked, signature="o"), dbus.Array(locked, signature="o")

    @dbus.service.method(SERVICE_IFACE, in_signature="ao", out_signature="aoo")
    def Unlock(self, objects):
        locked = [self.p.find(str(o)) for o in objects]
        locked = [i for i in locked if i is not None and i.locked]
        if not locked:
            return dbus.Array(objects, signature="o"), dbus.ObjectPath("/")

        def complete():
            for i in locked:
                i.locked = False
            self.p.save()
            return dbus.Array([dbus.ObjectPath(i.path) for i in locked], signature="o")
        return dbus.Array([], signature="o"), dbus.ObjectPath(self.p.prompt_then(complete))

    @dbus.service.method(SERVICE_IFACE, in_signature="s", out_signature="o")
    def ReadAlias(self, name):
        if name == "default" and not self.p.config.get("no_default_alias", False):
            return dbus.ObjectPath(COLLECTION)
        return dbus.ObjectPath("/")


class Collection(dbus.service.Object):
    def __init__(self, provider):
        super().__init__(provider.bus, COLLECTION)
        self.p = provider

    @dbus.service.method(COLLECTION_IFACE, in_signature="a{sv}(oayays)b", out_signature="oo", byte_arrays=True)
    def CreateItem(self, properties, secret, replace):
        if self.p.config.get("create_error", False):
            raise Failed("configured to fail")
        attributes = {str(k): str(v) for k, v in properties.get("org.freedesktop.Secret.Item.Attributes", {}).items()}
        label = str(properties.get("org.freedesktop.Secret.Item.Label", ""))
        value, content_type = bytes(secret[2]), str(secret[3])

        def create():
            existing = [i for i in self.p.items if i.attributes == attributes] if replace else []
            if existing:
                item = existing[0]
                item.secret, item.content_type, item.label = value, content_type, label
            else:
                item = self.p.add_item(attributes, value, content_type, False, label)
            item.created = True
            self.p.save()
            return item

        if self.p.config.get("create_prompt", False):
            return dbus.ObjectPath("/"), dbus.ObjectPath(self.p.prompt_then(lambda: dbus.ObjectPath(create().path)))
        return dbus.ObjectPath(create().path), dbus.ObjectPath("/")


class Item(dbus.service.Object):
    def __init__(self, provider, path, attributes, secret, content_type, locked, label):
        super().__init__(provider.bus, path)
        self.p, self.path = provider, path
        self.attributes, self.secret, self.content_type = attributes, secret, content_type
        self.locked, self.label, self.created = locked, label, False

    @dbus.service.method(ITEM_IFACE, in_signature="o", out_signature="(oayays)")
    def GetSecret(self, session):
        if self.locked:
            raise IsLocked("locked")
        value = self.secret
        if self.created and self.p.config.get("read_back") is not None:
            value = self.p.config["read_back"].encode()
        return (session, dbus.ByteArray(b""), dbus.ByteArray(value), self.content_type)


class Session(dbus.service.Object):
    def __init__(self, provider, path):
        super().__init__(provider.bus, path)
        self.path = path

    @dbus.service.method(SESSION_IFACE, in_signature="", out_signature="")
    def Close(self):
        self.remove_from_connection()


class Prompt(dbus.service.Object):
    def __init__(self, provider, path, on_complete):
        super().__init__(provider.bus, path)
        self.p, self.path, self.on_complete = provider, path, on_complete

    @dbus.service.method(PROMPT_IFACE, in_signature="s", out_signature="")
    def Prompt(self, _window_id):
        mode = self.p.config.get("prompt", "complete")
        if mode == "dismiss":
            GLib.idle_add(lambda: self.Completed(True, dbus.String("", variant_level=1)) and False)
        elif mode == "complete":
            result = self.on_complete()
            GLib.idle_add(lambda: self.Completed(False, result) and False)

    @dbus.service.method(PROMPT_IFACE, in_signature="", out_signature="")
    def Dismiss(self):
        self.Completed(True, dbus.String("", variant_level=1))

    @dbus.service.signal(PROMPT_IFACE, signature="bv")
    def Completed(self, dismissed, result):
        pass


def main():
    config = json.load(open(sys.argv[1]))
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    provider = Provider(bus, config, sys.argv[2])
    keep = [Service(provider), Collection(provider)]
    name = dbus.service.BusName(BUS_NAME, bus, do_not_queue=True)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del keep, name


if __name__ == "__main__":
    main()
