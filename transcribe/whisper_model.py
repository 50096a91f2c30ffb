"""The model folder amw_transcribe runs: a hub's Whisper safetensors made into CTranslate2's.

The model hub serves the Whisper models as safetensors, CTranslate2 runs its own folder
(model.bin, config.json, vocabulary.json); its converter loads the model through a
library that needs a multi-gigabyte machine-learning stack. This reads the safetensors
with numpy and fills CTranslate2's own Whisper description, layer by layer.
"""

import json
import os
import shutil
import struct
import tempfile

import numpy as np

# The tokenizer and the feature settings the engine reads from the model folder; without
# tokenizer.json it would ask the hub for one at every start.
FILES_KEPT = ("tokenizer.json", "preprocessor_config.json")
ENGINE_FILES = FILES_KEPT + ("model.bin", "config.json", "vocabulary.json", "vocabulary.txt")
SAFETENSORS_DTYPES = {"F32": np.float32, "F16": np.float16}


def is_engine_folder(folder):
    return all(
        os.path.isfile(os.path.join(folder, name)) for name in ("model.bin", "tokenizer.json")
    )


def is_hub_folder(folder):
    return all(
        os.path.isfile(os.path.join(folder, name))
        for name in ("model.safetensors", "config.json", "tokenizer.json")
    )


def read_safetensors(path):
    """Name -> array for every tensor in the file (the format: a length, JSON, bytes)."""
    with open(path, "rb") as stream:
        (header_size,) = struct.unpack("<Q", stream.read(8))
        header = json.loads(stream.read(header_size))
        data = np.fromfile(stream, dtype=np.uint8)
    tensors = {}
    for name, entry in header.items():
        if name == "__metadata__":
            continue
        dtype = SAFETENSORS_DTYPES.get(entry["dtype"])
        if dtype is None:
            raise ValueError(f"tensor {name} has the unsupported type {entry['dtype']}")
        begin, end = entry["data_offsets"]
        tensors[name] = data[begin:end].view(dtype).reshape(entry["shape"]).astype(np.float32)
    return tensors


def _linear(layout, weights, prefix, bias=True):
    layout.weight = weights[prefix + ".weight"]
    if bias:
        layout.bias = weights[prefix + ".bias"]


def _layer_norm(layout, weights, prefix):
    layout.gamma = weights[prefix + ".weight"]
    layout.beta = weights[prefix + ".bias"]


def _fused(layout, weights, prefixes):
    """One projection of several (queries, keys, values); Whisper's keys have no bias."""
    layout.weight = np.concatenate([weights[p + ".weight"] for p in prefixes])
    layout.bias = np.concatenate(
        [
            weights.get(p + ".bias", np.zeros(weights[p + ".weight"].shape[0], np.float32))
            for p in prefixes
        ]
    )


def _attention_and_ffn(layer, weights, prefix):
    attn = prefix + ".self_attn"
    _fused(layer.self_attention.linear[0], weights, [attn + ".q_proj", attn + ".k_proj", attn + ".v_proj"])
    _linear(layer.self_attention.linear[1], weights, attn + ".out_proj")
    _layer_norm(layer.self_attention.layer_norm, weights, prefix + ".self_attn_layer_norm")
    _linear(layer.ffn.linear_0, weights, prefix + ".fc1")
    _linear(layer.ffn.linear_1, weights, prefix + ".fc2")
    _layer_norm(layer.ffn.layer_norm, weights, prefix + ".final_layer_norm")


def build_model_layout(hub_folder):
    from ctranslate2.specs import whisper_spec as engine_layouts

    with open(os.path.join(hub_folder, "config.json"), encoding="utf-8") as stream:
        config = json.load(stream)
    with open(os.path.join(hub_folder, "generation_config.json"), encoding="utf-8") as stream:
        generation = json.load(stream)
    weights = read_safetensors(os.path.join(hub_folder, "model.safetensors"))
    weights = {name.removeprefix("model."): array for name, array in weights.items()}

    layout = engine_layouts.WhisperSpec(
        config["encoder_layers"],
        config["encoder_attention_heads"],
        config["decoder_layers"],
        config["decoder_attention_heads"],
    )
    encoder = layout.encoder
    _linear(encoder.conv1, weights, "encoder.conv1")
    _linear(encoder.conv2, weights, "encoder.conv2")
    encoder.position_encodings.encodings = weights["encoder.embed_positions.weight"]
    _layer_norm(encoder.layer_norm, weights, "encoder.layer_norm")
    for index, layer in enumerate(encoder.layer):
        _attention_and_ffn(layer, weights, f"encoder.layers.{index}")

    decoder = layout.decoder
    decoder.embeddings.weight = weights["decoder.embed_tokens.weight"]
    decoder.position_encodings.encodings = weights["decoder.embed_positions.weight"]
    _layer_norm(decoder.layer_norm, weights, "decoder.layer_norm")
    # Whisper's output projection is its token embedding.
    decoder.projection.weight = weights["decoder.embed_tokens.weight"]
    for index, layer in enumerate(decoder.layer):
        prefix = f"decoder.layers.{index}"
        _attention_and_ffn(layer, weights, prefix)
        cross = prefix + ".encoder_attn"
        _linear(layer.attention.linear[0], weights, cross + ".q_proj")
        _fused(layer.attention.linear[1], weights, [cross + ".k_proj", cross + ".v_proj"])
        _linear(layer.attention.linear[2], weights, cross + ".out_proj")
        _layer_norm(layer.attention.layer_norm, weights, prefix + ".encoder_attn_layer_norm")

    layout.register_vocabulary(_vocabulary(hub_folder, config["vocab_size"]))
    lang_to_id = generation.get("lang_to_id") or {}
    layout.config.suppress_ids = generation.get("suppress_tokens", config.get("suppress_tokens", []))
    layout.config.suppress_ids_begin = generation.get(
        "begin_suppress_tokens", config.get("begin_suppress_tokens", [])
    )
    layout.config.lang_ids = sorted(lang_to_id.values())
    layout.config.alignment_heads = [tuple(pair) for pair in generation.get("alignment_heads", [])]
    return layout


def _vocabulary(hub_folder, size):
    with open(os.path.join(hub_folder, "tokenizer.json"), encoding="utf-8") as stream:
        tokenizer = json.load(stream)
    tokens = [None] * size
    for token, token_id in tokenizer["model"]["vocab"].items():
        if token_id < size:
            tokens[token_id] = token
    for added in tokenizer.get("added_tokens", []):
        if added["id"] < size:
            tokens[added["id"]] = added["content"]
    missing = [index for index, token in enumerate(tokens) if token is None]
    if missing:
        raise ValueError(f"the tokenizer names no token for id {missing[0]}")
    return tokens


def convert(hub_folder, engine_folder, quantization="float16"):
    """Makes the engine's folder of the hub's files."""
    layout = build_model_layout(hub_folder)
    layout.validate()
    layout.optimize(quantization=quantization)
    _write_whole(engine_folder, hub_folder, layout.save)


def install_engine_folder(ready_folder, engine_folder):
    """Keeps a model the hub already serves in the engine's format."""
    _write_whole(engine_folder, ready_folder, lambda staging: None, ENGINE_FILES)


def _write_whole(engine_folder, source_folder, save, copied=FILES_KEPT):
    """The engine's folder whole or not at all: built beside it, then renamed."""
    parent = os.path.dirname(os.path.abspath(engine_folder))
    os.makedirs(parent, exist_ok=True)
    staging = tempfile.mkdtemp(prefix=".converting-", dir=parent)
    try:
        save(staging)
        for name in copied:
            source = os.path.join(source_folder, name)
            if os.path.isfile(source):
                shutil.copyfile(source, os.path.join(staging, name))
        os.chmod(staging, 0o755)
        if os.path.isdir(engine_folder):
            shutil.rmtree(engine_folder)
        os.rename(staging, engine_folder)
    except BaseException:
        shutil.rmtree(staging, ignore_errors=True)
        raise
