// The mock's names for the snapshot's parts.
export type { AppRef, Apparaat, BijwerkStand, Config, DagStats, GevondenApp, GevondenBrowser, Platform, Staat, SyncStatus, Tijdvak } from "../soorten/beeld";
import type { Beeld } from "../soorten/beeld";
export type Voorkeuren = Beeld["voorkeuren"];
