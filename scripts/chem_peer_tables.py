#!/usr/bin/env python3
"""Makes the chemistry tests' reference tables with RDKit (installed by
scripts/setup-deps.sh under QYR_BENCH_PEERS=1); the tests read only the committed output.

    /usr/bin/python3 scripts/chem_peer_tables.py tests/data/chem

Writes peer.sdf (Kekule molfiles without hydrogens, at most 63 atoms) and peer.tsv, one
line per record:
  index  cycle_rank  ring_atoms  symm_ring_sizes  heavy_counts  h_count  h_comparable
  mono_mass  benzene  acid  chlorophenyl
ring_atoms are 1-based atom numbers (comma list, '-' for none); heavy_counts are
Z:count pairs; h_comparable is 1 for uncharged records without radicals, isocyanide
or hydrogen cyanide groups and with elements of the common organic set only; the last
three columns are 1 when RDKit finds the query in the unsanitised, uncharged Kekule
structure.
"""
import sys
from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem, Descriptors

RDLogger.DisableLog("rdApp.*")
SMI = "/usr/share/RDKit/Data/NCI/first_5K.smi"
ORGANIC = {1, 5, 6, 7, 8, 9, 14, 15, 16, 17, 35, 53}
QUERIES = ["C1=CC=CC=C1", "C(=O)O", "ClC1=CC=CC=C1"]
EXTRA = ["C12C3C4C1C5C2C3C45", "CC(=O)[O-].[Na+]", "C#N", "c1ccc2ccccc2c1", "C1CC2CCC1CC2"]


def main(out):
    smiles = [line.split()[0] for line in open(SMI) if line.strip()]
    chosen = smiles[::40] + EXTRA
    queries = [Chem.MolFromSmiles(q, sanitize=False) for q in QUERIES]
    sd = Chem.SDWriter(out + "/peer.sdf")
    sd.SetKekulize(True)
    rows = []
    for smi in chosen:
        mol = Chem.MolFromSmiles(smi)
        if mol is None or mol.GetNumAtoms() > 63 or mol.GetNumAtoms() < 1:
            continue
        AllChem.Compute2DCoords(mol)
        Chem.Kekulize(mol, clearAromaticFlags=True)
        block = Chem.MolToMolBlock(mol, kekulize=True)
        mol.SetProp("_Name", "rec%d" % len(rows))
        sd.write(mol)
        ri = mol.GetRingInfo()
        # The cycle rank; this RDKit version's GetSSSR returns symmetrised sets for cages.
        cycle_rank = mol.GetNumBonds() - mol.GetNumAtoms() + len(Chem.GetMolFrags(mol))
        ring_atoms = [a.GetIdx() + 1 for a in mol.GetAtoms() if ri.NumAtomRings(a.GetIdx()) > 0]
        symm = sorted(len(r) for r in Chem.GetSymmSSSR(mol))
        counts = {}
        for a in mol.GetAtoms():
            counts[a.GetAtomicNum()] = counts.get(a.GetAtomicNum(), 0) + 1
        h = sum(a.GetTotalNumHs() for a in mol.GetAtoms())
        comparable = (all(a.GetFormalCharge() == 0 and a.GetNumRadicalElectrons() == 0 for a in mol.GetAtoms())
                      and set(counts) <= ORGANIC
                      and not mol.HasSubstructMatch(Chem.MolFromSmarts("[#7]#[#6;D1]"))
                      and not mol.HasSubstructMatch(Chem.MolFromSmarts("[#6;D1]#[#7]")))
        mono = Descriptors.ExactMolWt(mol)
        # The peer's structure as our reader sees it: Kekule, no charges, unsanitised.
        target = Chem.MolFromMolBlock(block, sanitize=False, removeHs=False)
        for a in target.GetAtoms():
            a.SetFormalCharge(0)
        target.UpdatePropertyCache(strict=False)
        hits = [int(target.HasSubstructMatch(q)) for q in queries]
        rows.append([len(rows), cycle_rank, ",".join(map(str, ring_atoms)) or "-",
                     ",".join(map(str, symm)) or "-",
                     ",".join("%d:%d" % kv for kv in sorted(counts.items())), h, int(comparable),
                     "%.6f" % mono] + hits)
    sd.close()
    with open(out + "/peer.tsv", "w") as f:
        for r in rows:
            f.write("\t".join(map(str, r)) + "\n")
    print(len(rows), "records")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/data/chem")
